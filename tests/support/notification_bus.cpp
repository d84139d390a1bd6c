#include "notification_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

namespace lumatap::test {
namespace {

constexpr const char* kNoticePrefix = "NOTICE ";

std::string output_of(const char* command) {
  std::string out;
  if (FILE* p = ::popen(command, "r")) {
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

}  // namespace

NotificationBus::NotificationBus(Server server) {
  std::istringstream out(output_of("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null"));
  std::string address;
  std::getline(out, address);
  out >> bus_pid_;
  if (address.empty() || bus_pid_ <= 0) return;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  if (server == Server::None) {
    up_ = true;
    return;
  }
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return;
  std::string program = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "notification_server").string();
  server_pid_ = ::fork();
  if (server_pid_ == 0) {
    ::dup2(pipe[1], 1);
    const char* mode = server == Server::Markup ? "markup" : "plain";
    ::execl(program.c_str(), "notification_server", mode, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe[1]);
  server_out_ = pipe[0];
  up_ = line(std::chrono::seconds(10)) == "ready";
}

NotificationBus::~NotificationBus() {
  if (server_pid_ > 0) {
    ::kill(server_pid_, SIGTERM);
    ::waitpid(server_pid_, nullptr, 0);
  }
  if (server_out_ >= 0) ::close(server_out_);
  if (bus_pid_ > 0) ::kill(bus_pid_, SIGTERM);
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

std::string NotificationBus::next_notice(std::chrono::milliseconds within) {
  std::string got = line(within);
  return got.rfind(kNoticePrefix, 0) == 0 ? got.substr(std::char_traits<char>::length(kNoticePrefix)) : "";
}

std::string NotificationBus::line(std::chrono::milliseconds within) {
  if (server_out_ < 0) return "";
  std::string text;
  auto end = std::chrono::steady_clock::now() + within;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd p{server_out_, POLLIN, 0};
    char c;
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0 || ::read(server_out_, &c, 1) != 1)
      return "";
    if (c == '\n') return text;
    text += c;
  }
}

}  // namespace lumatap::test
