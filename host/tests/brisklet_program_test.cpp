// The real brisklet.exe under a private display with a temporary
// installation: the window fitted to the lower page at start, the two
// start-up messages, and a start without a display.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "host_display.h"
#include "process.h"
#include "program_fixture.h"
#include "win32/window.h"

namespace {

using namespace host_test;

class BriskletProgram : public ProgramTest {
 protected:
  void TearDown() override {
    if (Running()) std::system(("kill " + pid_).c_str());
    ProgramTest::TearDown();
  }

  void Start(const std::string& extra_env = "") {
    std::string cmd = "cd '" + dir_.string() + "' && env DISPLAY=" + host_test::display().name() +
                      " LUMATAP_PREFIX='" + prefix_.string() + "' LUMATAP_MESSAGEBOX_LOG='" + log_.string() +
                      "' " + extra_env + " '" + (build_ / "bin/brisklet.exe").string() + "' >'" +
                      (dir_ / "brisklet.log").string() + "' 2>&1 & echo $!";
    pid_ = Capture(cmd);
    while (!pid_.empty() && (pid_.back() == '\n' || pid_.back() == ' ')) pid_.pop_back();
    ASSERT_FALSE(pid_.empty());
  }

  bool Running() const {
    return !pid_.empty() && std::system(("kill -0 " + pid_ + " 2>/dev/null").c_str()) == 0;
  }

  bool Ends(std::chrono::seconds within) const {
    auto end = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < end) {
      // The shell that started it reaps it; a zombie counts as ended.
      std::string state = Capture("ps -o stat= -p " + pid_ + " 2>/dev/null");
      if (state.empty() || state[0] == 'Z') return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  // The main window by its caption (string 101), once it has the wanted height.
  bool WindowOf(Geometry& g, int wanted_height, std::chrono::seconds within) const {
    auto end = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < end) {
      std::string out = Capture(
          "DISPLAY=" + host_test::display().name() +
          " xdotool search --onlyvisible --name 'Ketrel Lumatap Button Settings' getwindowgeometry --shell "
          "2>/dev/null");
      Geometry found;
      std::istringstream lines(out);
      std::string line;
      while (std::getline(lines, line)) {
        if (line.rfind("X=", 0) == 0) found.x = std::stoi(line.substr(2));
        if (line.rfind("Y=", 0) == 0) found.y = std::stoi(line.substr(2));
        if (line.rfind("WIDTH=", 0) == 0) found.width = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0) found.height = std::stoi(line.substr(7));
      }
      if (found.height > 0) {
        g = found;
        if (wanted_height == 0 || found.height == wanted_height) return true;
      }
      std::this_thread::sleep_for(200ms);
    }
    return false;
  }

  std::string pid_;
};

TEST_F(BriskletProgram, StartFitsTheWindowToTheLowerPage) {
  const int caption = CaptionHeight();
  Start();
  Geometry g;
  // The template's client area is 500 px high; the fit makes it the lower page's height + 190.
  auto end = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < end && (!WindowOf(g, 0, 1s) || g.height == 500 + caption))
    std::this_thread::sleep_for(200ms);
  ASSERT_NE(g.height, 500 + caption) << "never fitted\n" << ReadFile(dir_ / "brisklet.log");
  EXPECT_GT(g.height - caption, 190);
  EXPECT_EQ(g.width, 486);
  EXPECT_EQ(g.x, (host_test::kScreenWidth - g.width) / 2);
  EXPECT_EQ(g.y, (host_test::kScreenHeight - g.height) / 2);
  std::this_thread::sleep_for(1s);  // let the pictures paint
  fs::path shot = fs::path(lumatap::test::artifacts_dir()) / "brisklet-start.png";
  EXPECT_TRUE(host_test::display().screenshot(shot.string()));
  EXPECT_TRUE(Running());
  EXPECT_FALSE(fs::exists(log_)) << "no message at a sound start";
}

TEST_F(BriskletProgram, StartUpFailuresShowTheirMessage) {
  struct Case {
    const char* env;
    const char* line;
  };
  const Case cases[] = {
      {"LUMATAP_TEST_COM_INIT_FAIL=1",
       "brisklet|OLE initialization failed.  Make sure that the OLE libraries are the correct version.|0x30"},
      {"LUMATAP_TEST_NO_BROWSER=1",
       "brisklet|This software requires Internet Explorer 4.01 or later to be installed on your "
       "system.|0x30"},
  };
  for (const Case& c : cases) {
    std::error_code ec;
    fs::remove(log_, ec);
    Start(c.env);
    auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end && ReadFile(log_).empty())
      std::this_thread::sleep_for(100ms);
    EXPECT_EQ(ReadFile(log_), std::string(c.line) + "\n") << c.env;
    std::this_thread::sleep_for(500ms);
    // The box stands alone: the main window is never shown.
    Geometry g;
    EXPECT_FALSE(WindowOf(g, 0, 1s)) << c.env << ": the main window showed";
    // OK (Enter) ends the box, and with it the program.
    std::system(("DISPLAY=" + host_test::display().name() + " xdotool key Return").c_str());
    EXPECT_TRUE(Ends(10s)) << c.env;
  }
}

}  // namespace

namespace {

// Without a display the program says why it cannot show its window and ends
// with a failure, never silently with success.
TEST_F(BriskletProgram, WithoutADisplayItSaysSoAndFails) {
  struct Case {
    const char* env;
    const char* says;
  } cases[] = {
      {"-u DISPLAY -u WAYLAND_DISPLAY",
       "brisklet.exe: no display to show its window on (DISPLAY is not set)"},
      {"-u WAYLAND_DISPLAY DISPLAY=:9876", "brisklet.exe: cannot open the display :9876"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    fs::path out = dir_ / "no-display.log";
    int status = std::system(("cd '" + dir_.string() + "' && timeout 60 env " + c.env + " LUMATAP_PREFIX='" +
                              prefix_.string() + "' '" + (build_ / "bin/brisklet.exe").string() + "' >'" +
                              out.string() + "' 2>&1")
                                 .c_str());
    EXPECT_EQ(lumatap::test::exit_code(status), 1);
    EXPECT_NE(ReadFile(out).find(c.says), std::string::npos) << ReadFile(out);
  }
}

}  // namespace
