// The real brisklet.exe under a private display with a temporary
// installation: the window fitted to the lower page at start, the two
// start-up messages, and a start without a display.
#include <gtest/gtest.h>

#include <string>

#include "program_fixture.h"
#include "x_input.h"

namespace {

using namespace host_test;
namespace t = lumatap::test;

using BriskletProgram = ProgramTest;

TEST_F(BriskletProgram, StartFitsTheWindowToTheLowerPage) {
  const int caption = CaptionHeight();
  Process brisklet = StartBrisklet();
  // The template's client area is 500 px high; the fit makes it the lower page's height + 190.
  Geometry g = Settled(brisklet.pid());
  ASSERT_GT(g.height, 0);
  EXPECT_GT(g.height - caption, 190);
  EXPECT_EQ(g.width, 486);
  EXPECT_EQ(g.x, (kScreenWidth - g.width) / 2);
  EXPECT_EQ(g.y, (kScreenHeight - g.height) / 2);
  Screenshot("brisklet-start.png");
  EXPECT_TRUE(brisklet.running());
  EXPECT_FALSE(fs::exists(messagebox_log())) << "no message at a sound start";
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
    SCOPED_TRACE(c.env);
    std::error_code ec;
    fs::remove(messagebox_log(), ec);
    Process brisklet = StartBrisklet({}, {c.env});
    std::string box;
    ASSERT_TRUE(t::wait_until("the message box on the screen", [&] {
      box = t::brisklet_box(brisklet.pid());
      return !box.empty();
    })) << Logs();
    EXPECT_EQ(t::read_file(messagebox_log()), std::string(c.line) + "\n");
    // The box stands alone: the main window is never shown.
    EXPECT_EQ(t::brisklet_window(brisklet.pid()), "") << "the main window showed";
    // OK (Enter) ends the box, and with it the program.
    EXPECT_TRUE(t::answer_window(box, "", "Return")) << Logs();
    EXPECT_TRUE(brisklet.ends(10s));
  }
}

}  // namespace

namespace {

// Without a display the program says why it cannot show its window and ends
// with a failure, never silently with success.
TEST_F(BriskletProgram, WithoutADisplayItSaysSoAndFails) {
  struct Case {
    std::vector<std::string> env;  // a bare name: unset
    const char* says;
  } cases[] = {
      {{"DISPLAY", "WAYLAND_DISPLAY"}, "brisklet.exe: no display to show its window on (DISPLAY is not set)"},
      {{"WAYLAND_DISPLAY", "DISPLAY=:9876"}, "brisklet.exe: cannot open the display :9876"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> env = c.env;
    env.push_back(install_.prefix_entry());
    t::Output o = t::run({"timeout", "60", t::built_program("brisklet.exe").string()}, {.env = env, .cwd = dir()});
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_NE((o.out + o.err).find(c.says), std::string::npos) << o.out << o.err;
  }
}

}  // namespace
