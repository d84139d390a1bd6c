#include "keyd_socket.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "remoting/remoting.h"

extern char** environ;

namespace lumatap::buttons::keyd {
namespace {

int try_connect(const std::string& path) {
  sockaddr_un addr{};
  if (path.empty() || path.size() >= sizeof addr.sun_path) return -1;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || !peer_is_same_user(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The folder of the module holding this code: the key service is installed beside it.
std::string own_folder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&own_folder), &info) || !info.dli_fname) return {};
  std::string file = info.dli_fname;
  if (file.find('/') == std::string::npos) {
    // The main program: dladdr names it as it was started.
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    file.assign(buf, static_cast<std::size_t>(n));
  }
  return file.substr(0, file.rfind('/'));
}

void start_service() {
  std::string dir = own_folder();
  if (dir.empty()) return;
  std::string program = dir + "/lumatap-keyd";
  if (::access(program.c_str(), X_OK) != 0) return;
  // The service detaches itself and this child exits at once, so no zombie stays behind.
  char* argv[] = {program.data(), const_cast<char*>("--detach"), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

}  // namespace

std::string display_tag() {
  std::string name;
  if (const char* x = std::getenv("DISPLAY"); x && *x) {
    // ":0", ":0.0" and "unix:0" are one display; its screens share the keys.
    std::string d = x;
    std::size_t colon = d.rfind(':');
    std::string host = colon == std::string::npos ? "" : d.substr(0, colon);
    std::string number = colon == std::string::npos ? d : d.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    if (host == "unix" || host == "localhost") host.clear();
    name = "x" + (host.empty() ? "" : host + "_") + number;
  } else if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w) {
    name = std::string("wl-") + w;
  }
  // Only what is safe in a file name; the rest of a strange name becomes "_".
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') c = '_';
  return name.substr(0, 64);
}

std::string socket_path() {
  std::string dir = com::remoting::private_runtime_dir();
  if (dir.empty()) return {};
  std::string tag = display_tag();
  return dir + "/buttons-keyd" + (tag.empty() ? "" : "-" + tag) + ".socket";
}

bool peer_is_same_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  return cred.uid == ::getuid();
}

int connect_service(bool start, int timeout_ms) {
  std::string path = socket_path();
  if (path.empty()) {
    // No folder for the socket: nothing to wait for. Started once, the
    // service tells the user why the keys do nothing.
    static std::once_flag told;
    if (start) std::call_once(told, start_service);
    return -1;
  }
  int fd = try_connect(path);
  if (fd >= 0 || !start) return fd;
  start_service();
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while ((fd = try_connect(path)) < 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return fd;
}

bool send_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

long receive_some(int fd, char* buffer, std::size_t size) {
  ssize_t n;
  do {
    n = ::read(fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

void close_connection(int fd) { ::close(fd); }

}  // namespace lumatap::buttons::keyd
