// The fixture of every test of the whole Brisklet: the test program's private
// display, a temporary installation made by the setup step, and brisklet.exe
// started on them, its message boxes and output logged in the installation's
// folder, which a failed case keeps.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "installation.h"
#include "process.h"
#include "xvfb_display.h"

namespace lumatap::test {

class BriskletTest : public ::testing::Test {
 protected:
  // The display, then the installation: a derived fixture sets what the
  // setup step must see (the environment, a desktop to mirror) first.
  void SetUp() override;
  void TearDown() override;

  // brisklet.exe (or a copy of it) on the installation, its output in brisklet-N.log.
  Process StartBrisklet(std::vector<std::string> args = {}, std::vector<std::string> env = {},
                        const std::filesystem::path& program = {});

  // Clicks the close box of a process's main window until `closed` holds.
  // A late refit can move the window between reading its place and the
  // click, so the click is repeated only when the window no longer stands
  // where it was clicked; a click that hit has the rest of the wait.
  static ::testing::AssertionResult ClickCloseBox(int pid, const std::function<bool()>& closed);

  // Where every Brisklet of the case logs the message boxes it shows.
  std::filesystem::path messagebox_log() const { return install_.dir() / "messageboxes.log"; }
  // The registry tool on the installation; both its streams.
  std::string Reg(const std::vector<std::string>& args) const;
  // Every log of the installation's folder: what a failure message shows.
  std::string Logs() const;
  const std::filesystem::path& dir() const { return install_.dir(); }
  // A picture of the screen in the artefacts folder.
  void Screenshot(const std::string& png_name) const;

  Installation install_;

 private:
  int started_ = 0;
};

}  // namespace lumatap::test
