// A new user's login session, as far as the key service sees it: a home and
// runtime folder of their own, a private session bus, virtual displays, and
// the autostart entries run as a session manager runs them.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "installation.h"
#include "process.h"
#include "temp_dir.h"
#include "xvfb_display.h"

namespace lumatap::test {

namespace fs = std::filesystem;

class LoginSession : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs a program in the session's environment (and `env` on top); both its streams.
  static std::string run(const std::vector<std::string>& argv, int* exit_code = nullptr,
                         const StartOptions& how = {});
  // Runs the autostart entries of the folders for one display; the started processes.
  std::vector<int> log_in(const XvfbDisplay& display, const std::vector<fs::path>& autostart_folders);
  std::vector<int> log_in(const XvfbDisplay& display);  // the user's own autostart folder
  // Starts a program for the display, as the desktop's launcher would, its
  // output in <program>-x<display>.log of the session's folder; its process id.
  int start(const XvfbDisplay& display, const std::vector<std::string>& argv);
  // The key service's socket for a display.
  fs::path keyd_socket(const XvfbDisplay& display) const;
  // Whether another client holds the key's grab on the display (ours fails).
  static bool key_taken(const XvfbDisplay& display, const char* keysym);
  static void press_key(const XvfbDisplay& display, const char* keysym);
  // Button id's target becomes a program that notes the display it was started for.
  void mark_button(int id);
  std::vector<std::string> marks() const;

  // Short: the sockets below it have a length limit.
  TempDir dir_{"login"};
  const fs::path build_ = build_dir(), source_ = source_dir();
  const fs::path home_ = dir_ / "home", marks_ = dir_ / "marks";
  fs::path runtime_ = dir_ / "run";
  std::vector<Process> started_;
  Process bus_;  // the session's own bus, as a login gives it
};

}  // namespace lumatap::test
