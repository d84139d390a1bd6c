#include "key_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumatap::desktop {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

const std::string* KeyGroup::find(std::string_view key) const {
  for (const auto& [k, v] : entries)
    if (k == key) return &v;
  return nullptr;
}

const KeyGroup* KeyFile::find(std::string_view group) const {
  for (const KeyGroup& g : groups)
    if (g.name == group) return &g;
  return nullptr;
}

std::optional<KeyFile> parse_key_file(std::string_view text) {
  if (text.size() > kMaxKeyFileBytes) return std::nullopt;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  KeyFile file;
  KeyGroup* group = nullptr;
  std::size_t lines = 0;
  while (!text.empty()) {
    if (++lines > kMaxKeyFileLines) return std::nullopt;
    std::size_t end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      std::size_t close = line.find(']');
      if (close == std::string_view::npos || close != line.size() - 1) {
        group = nullptr;  // a damaged header: its keys belong to no group
        continue;
      }
      file.groups.push_back(KeyGroup{std::string(line.substr(1, close - 1)), {}});
      group = &file.groups.back();
      continue;
    }
    std::size_t eq = line.find('=');
    if (!group || eq == std::string_view::npos) continue;
    std::string_view key = trim(line.substr(0, eq));
    if (key.empty() || group->find(key)) continue;
    group->entries.emplace_back(std::string(key), std::string(trim(line.substr(eq + 1))));
  }
  return file;
}

std::string unescape_value(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\' || i + 1 == raw.size()) {
      out += raw[i];
      continue;
    }
    switch (raw[++i]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        out += '\\';
        out += raw[i];
    }
  }
  return out;
}

std::vector<std::string> split_list(std::string_view raw) {
  std::vector<std::string> items;
  std::string item;  // escapes kept for unescape_value, but "\;" already a ';'
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size()) {
      if (raw[i + 1] != ';') item += '\\';
      item += raw[++i];
    } else if (raw[i] == ';') {
      if (!item.empty()) items.push_back(unescape_value(item));
      item.clear();
    } else {
      item += raw[i];
    }
  }
  if (!item.empty()) items.push_back(unescape_value(item));
  return items;
}

bool boolean_value(const std::string* raw) { return raw && (*raw == "true" || *raw == "1"); }

std::optional<std::string> read_bounded(const std::string& path, std::size_t max_bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> out;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= max_bytes) {
    // One byte more than the size: a file that grew meanwhile is refused.
    std::string text(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
      ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got < text.size()) {
      text.resize(got);
      out = std::move(text);
    }
  }
  ::close(fd);
  return out;
}

}  // namespace lumatap::desktop
