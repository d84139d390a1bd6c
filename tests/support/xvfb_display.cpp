#include "xvfb_display.h"

#include <fcntl.h>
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

namespace lumatap::test {

XvfbDisplay::XvfbDisplay(int width, int height) {
  if (const char* d = std::getenv("DISPLAY")) previous_display_ = d;
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::string fd = std::to_string(fds[1]);
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
           "-ac", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  name_ = ":" + number;
  setenv("DISPLAY", name_.c_str(), 1);
  // Without a session bus GTK would autolaunch one tied to this display; when
  // the display goes at the end, that bus closes and takes the test with it.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  setenv("NO_AT_BRIDGE", "1", 0);
}

XvfbDisplay::~XvfbDisplay() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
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
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (;;) {
    if (run({"import", "-display", name_, "-window", "root", png_path}).exit_code != 0) return false;
    std::string now = read_file(png_path);
    if (now == last || std::chrono::steady_clock::now() > end) return true;
    last = std::move(now);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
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
