// A new user's login session, as far as the key service sees it: a home and
// runtime folder of their own, a private session bus, virtual displays, and
// the autostart entries run as a session manager runs them.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "xvfb_display.h"

namespace lumatap::test {

namespace fs = std::filesystem;

// Polls a condition; true when it held within the bound.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds within) {
  auto end = std::chrono::steady_clock::now() + within;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::string quote(const std::string& s);

class LoginSession : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs a shell command in the session's environment; its output (both streams).
  std::string run(const std::string& command, int* exit_code = nullptr);
  // Runs the autostart entries of the folders for one display; the started processes.
  std::vector<pid_t> log_in(const XvfbDisplay& display, const std::vector<fs::path>& autostart_folders);
  std::vector<pid_t> log_in(const XvfbDisplay& display);  // the user's own autostart folder
  // Starts a program for the display, as the desktop's launcher would.
  pid_t start(const XvfbDisplay& display, std::vector<std::string> argv);
  // The key service's socket for a display.
  fs::path keyd_socket(const XvfbDisplay& display) const;
  // Whether another client holds the key's grab on the display (ours fails).
  static bool key_taken(const XvfbDisplay& display, const char* keysym);
  void press_key(const XvfbDisplay& display, const char* keysym);
  // Button id's target becomes a program that notes the display it was started for.
  void mark_button(int id);
  std::vector<std::string> marks() const;
  // Whether a process this test started has ended (reaping it).
  bool ended(pid_t pid);

  fs::path build_, source_;
  fs::path dir_, home_, runtime_, marks_;
  std::vector<pid_t> started_;
  pid_t bus_pid_ = -1;
};

}  // namespace lumatap::test
