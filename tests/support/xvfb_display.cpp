#include "xvfb_display.h"

#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "process.h"
#include "temp_dir.h"
#include "wait.h"

// Last: its macros would clash with the test framework's names.
#include <X11/Xlib.h>

namespace lumatap::test {

namespace {

// Display numbers tried, clear of a desktop's own (:0, :1) and of xvfb-run's.
constexpr int kFirstNumber = 20;
constexpr int kNumbers = 500;

// Our claim on a display number: a lock file of ours, held by this process.
// Xvfb finding a free number itself (-displayfd alone) takes no lock, and one
// probing a number while the server that had it ends could be left with no
// socket a client reaches; claimed numbers never overlap that way.
int reserve(int number) {
  std::string path = "/tmp/.lumatap-display-" + std::to_string(number) + ".lock";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  // Someone else's server, running or left behind, keeps its number.
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists("/tmp/.X" + std::to_string(number) + "-lock", ec) ||
      fs::exists("/tmp/.X11-unix/X" + std::to_string(number), ec)) {
    close(fd);
    return -1;
  }
  return fd;
}

bool answers(const std::string& name) {
  Display* d = XOpenDisplay(name.c_str());
  if (!d) return false;
  XCloseDisplay(d);
  return true;
}

}  // namespace

XvfbDisplay::XvfbDisplay(int width, int height) {
  if (const char* d = std::getenv("DISPLAY")) previous_display_ = d;
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  for (int i = 0; i < kNumbers && name_.empty(); ++i) {
    int number = kFirstNumber + i;
    reservation_ = reserve(number);
    if (reservation_ < 0) continue;
    if (start_on(number, screen)) break;
    stop_server();
  }
  if (name_.empty()) throw std::runtime_error("Xvfb did not start on any free display number");
  setenv("DISPLAY", name_.c_str(), 1);
  // Without a session bus GTK would autolaunch one tied to this display; when
  // the display goes at the end, that bus closes and takes the test with it.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  setenv("NO_AT_BRIDGE", "1", 0);
}

bool XvfbDisplay::start_on(int number, const std::string& screen) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::string display = ":" + std::to_string(number);
  pid_ = fork();
  if (pid_ == 0) {
    // The write end stays open across exec: Xvfb says on it when it is ready.
    int ready = dup(fds[1]);
    std::string fd = std::to_string(ready);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    // -noreset: a server resetting as its last client leaves refuses the
    // next one for a moment, and under load a program starting just then
    // found no display.
    execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", "-ac", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string said;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') said += c;
  close(fds[0]);
  // Nothing said: another server holds the number, or Xvfb could not start.
  if (said != std::to_string(number)) return false;
  if (!wait_until("Xvfb answering on " + display, std::chrono::seconds(10), [&] { return answers(display); }))
    return false;
  name_ = display;
  return true;
}

void XvfbDisplay::stop_server() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // Only once the server is gone, with its sockets, may another take the number.
  if (reservation_ >= 0) close(reservation_);
  reservation_ = -1;
}

XvfbDisplay::~XvfbDisplay() {
  stop_server();
  if (previous_display_.empty())
    unsetenv("DISPLAY");
  else
    setenv("DISPLAY", previous_display_.c_str(), 1);
}

bool XvfbDisplay::screenshot(const std::string& png_path) const {
  // The last paint may still be on its way: take the picture once two in a
  // row are the same, or the last one when the screen keeps changing (a
  // blinking caret), so the wait stays bounded.
  std::string last;
  bool taken = true;
  // Not being still is no failure: the picture is for people to look at.
  (void)wait_until("the screen still", std::chrono::seconds(3), [&] {
    if (run({"import", "-display", name_, "-window", "root", png_path}).exit_code != 0) {
      taken = false;
      return true;
    }
    std::string now = read_file(png_path);
    bool still = now == last;
    last = std::move(now);
    return still;
  });
  return taken;
}

XvfbDisplay& program_display() {
  static XvfbDisplay display;
  return display;
}

std::string artifacts_dir() {
  std::filesystem::path dir;
  if (const char* a = std::getenv("LUMATAP_ARTIFACTS"))
    dir = a;
  else if (const char* b = std::getenv("LUMATAP_BINARY_DIR"))
    dir = std::filesystem::path(b) / "artifacts";
  else
    dir = std::filesystem::temp_directory_path() / "lumatap-artifacts";
  std::filesystem::create_directories(dir);
  return dir.string();
}

}  // namespace lumatap::test
