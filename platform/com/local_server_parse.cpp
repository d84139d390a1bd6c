#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <charconv>

#include "com/local_server_internal.h"

namespace lumatap::com::local_server {

namespace {

constexpr std::string_view kMagic = "lumatap-local-server 1";
constexpr std::size_t kMaxSocketName = 160;
constexpr std::size_t kMaxToken = 128;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool valid_socket_name(std::string_view s) {
  if (s.empty() || s.size() > kMaxSocketName || s.find("..") != std::string_view::npos) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '{' && c != '}' && c != '-' && c != '.' &&
        c != '_')
      return false;
  return s.size() > 5 && s.substr(s.size() - 5) == ".sock";
}

bool valid_token(std::string_view s) {
  if (s.empty() || s.size() > kMaxToken) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Splits what follows the program into arguments; double quotes group blanks.
std::vector<std::string> split_args(std::string_view rest) {
  std::vector<std::string> out;
  std::string cur;
  bool in_arg = false, quoted = false;
  for (char c : rest) {
    if (c == '"') {
      quoted = !quoted;
      in_arg = true;
    } else if (is_blank(c) && !quoted) {
      if (in_arg) out.push_back(std::move(cur));
      cur.clear();
      in_arg = false;
    } else {
      cur.push_back(c);
      in_arg = true;
    }
  }
  if (in_arg) out.push_back(std::move(cur));
  return out;
}

}  // namespace

std::string format_registration(const Registration& r) {
  return std::string(kMagic) + "\nsocket " + r.socket_name + "\ntoken " + r.token + "\npid " +
         std::to_string(r.pid) + "\n";
}

std::optional<Registration> parse_registration(std::string_view text) {
  if (text.size() > kMaxRegistrationFile) return std::nullopt;
  Registration r;
  bool have_socket = false, have_token = false, have_pid = false;
  std::size_t line_no = 0;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    if (nl == std::string_view::npos) return std::nullopt;  // written whole, so always ends in a newline
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl + 1);
    if (line_no++ == 0) {
      if (line != kMagic) return std::nullopt;
      continue;
    }
    std::size_t sp = line.find(' ');
    if (sp == std::string_view::npos) return std::nullopt;
    std::string_view key = line.substr(0, sp), value = line.substr(sp + 1);
    if (key == "socket" && !have_socket && valid_socket_name(value)) {
      r.socket_name = value;
      have_socket = true;
    } else if (key == "token" && !have_token && valid_token(value)) {
      r.token = value;
      have_token = true;
    } else if (key == "pid" && !have_pid) {
      long pid = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), pid);
      if (ec != std::errc() || end != value.data() + value.size() || pid <= 0 || pid > 0x7FFFFFFF)
        return std::nullopt;
      r.pid = pid;
      have_pid = true;
    } else {
      return std::nullopt;
    }
  }
  if (!have_socket || !have_token || !have_pid) return std::nullopt;
  return r;
}

std::optional<ServerCommand> parse_server_command(std::string_view value,
                                                  const std::function<bool(const std::string&)>& exists) {
  if (value.size() > kMaxCommandLine) return std::nullopt;
  while (!value.empty() && is_blank(value.front())) value.remove_prefix(1);
  while (!value.empty() && (is_blank(value.back()) || value.back() == '\r' || value.back() == '\n'))
    value.remove_suffix(1);
  if (value.empty()) return std::nullopt;
  ServerCommand cmd;
  if (value.front() == '"') {
    std::size_t close = value.find('"', 1);
    if (close == std::string_view::npos || close == 1) return std::nullopt;
    cmd.program = value.substr(1, close - 1);
    cmd.args = split_args(value.substr(close + 1));
    return cmd;
  }
  // Candidate ends: every blank, and the end of the value; longest first.
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < value.size(); ++i)
    if (is_blank(value[i]) && i > 0 && !is_blank(value[i - 1])) ends.push_back(i);
  ends.push_back(value.size());
  std::size_t chosen = ends.front();
  // One word has one reading: nothing to probe for.
  for (auto it = ends.rbegin(); ends.size() > 1 && it != ends.rend(); ++it) {
    if (exists(std::string(value.substr(0, *it)))) {
      chosen = *it;
      break;
    }
  }
  cmd.program = value.substr(0, chosen);
  cmd.args = split_args(value.substr(chosen));
  return cmd;
}

std::string registration_name(REFCLSID clsid) { return "class-" + guid_to_string(clsid) + ".reg"; }
std::string lock_name(REFCLSID clsid) { return "class-" + guid_to_string(clsid) + ".lock"; }

FileLock::FileLock(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ >= 0)
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> read_small_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buf[512];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > kMaxRegistrationFile) break;
  }
  ::close(fd);
  return out;
}

}  // namespace lumatap::com::local_server
