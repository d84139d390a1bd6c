// The user's own desktop in Brisklet: the applications and bookmarks of the
// journey's desktop (its fixture, made in MakeDesktop) are what the pages
// offer, in the session's language, and a chosen one is what its key starts.
#include <gtest/gtest.h>


#include "journey.h"
#include "process.h"
#include "wait.h"
#include "x_input.h"

namespace lumatap::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using Desktop = Journey;

std::string UserName() {
  std::string name = lumatap::test::run({"id", "-un"}).out;
  while (!name.empty() && name.back() == '\n') name.pop_back();
  const char* user = std::getenv("USER");
  return user && *user ? user : name;
}

// What the recorder wrote once it has finished a start; empty after the wait.
std::string WaitForRecord(const fs::path& out) {
  std::string text;
  EXPECT_TRUE(lumatap::test::wait_until("the recorder's record of a start", 10s, [&] {
    text = read_file(out);
    return text.find("--\n") != std::string::npos;
  }));
  return text;
}

// An application installed after the setup is in the Programs tree once
// Brisklet has started: its start runs the mirror, without waiting for it.
TEST_F(Desktop, BriskletsStartBringsTheProgramsInStep) {
  desktop_->add_directory("Office.directory", "Name=Office\n");
  desktop_->add_application("org.example.Late.desktop", "Name=Late\nExec=/bin/true\nCategories=Office;\n");
  fs::path link = prefix_ / "drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Office/Late.lnk";
  ASSERT_FALSE(fs::exists(link));
  Start();
  EXPECT_TRUE(lumatap::test::wait_until("the late application's shortcut", [&] { return fs::exists(link); }))
      << ShellLog();
  EXPECT_NE(ShellLog().find("WinExec command="), std::string::npos) << ShellLog();
}

TEST_F(Desktop, RecommendedProgramsAreTheDesktopsInItsLanguageAndTheKeyStartsTheChosenOne) {
  Env("LANG", "de_DE.UTF-8");
  Mirror();
  Start();
  ClickPanel("launch");
  ASSERT_TRUE(WaitFor(kSelected, "launch"));
  Click("#btnProg");
  ASSERT_TRUE(WaitForPage("ChooseNewProg.htm"));
  Click("#btnNext");
  ASSERT_TRUE(WaitForPage("ChooseRecProg.htm"));
  // The default web browser first, then the rest by name; never the terminal tool.
  EXPECT_TRUE(
      WaitFor("Array.prototype.map.call(document.getElementById('progList').options, "
              "function (o) { return o.text; }).join('|')",
              "Webbrowser|Notizen"));
  ClickRow("progList", 1);
  ASSERT_TRUE(WaitFor(Value("txtNameBox"), "Notizen"));
  ASSERT_TRUE(WaitFor(Disabled("btnNext"), "false"));
  Screenshot("desktop-recommended-program");
  Click("#btnNext");
  ASSERT_TRUE(WaitForPage("ConfigAgain.htm"));
  driver_->click("#btnCancel");  // No: the program may end before the driver answers
  ASSERT_TRUE(BriskletEnds(15s));
  EXPECT_EQ(UserValue(201, "Title"), "Notizen");
  std::string path = UserValue(201, "Path");
  EXPECT_EQ(path.rfind("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Zubeh", 0), 0u) << path;
  EXPECT_NE(path.find("\\Notizen.lnk"), std::string::npos) << path;

  // The key, as the X server sends it: the service starts the shortcut's
  // application with its Exec line's arguments, the file codes gone.
  fs::remove(recorder_out());
  lumatap::test::press_keys({"XF86WWW"});
  std::string record = WaitForRecord(recorder_out());
  EXPECT_NE(record.find("\narg=--notes\n--\n"), std::string::npos) << record << Logs();
}

TEST_F(Desktop, FavoritesAreTheBrowsersBookmarksAndTheKeyOpensTheChosenOne) {
  Start();
  ClickPanel("mail");
  ASSERT_TRUE(WaitFor(kSelected, "mail"));
  Click("#btnWeb");
  ASSERT_TRUE(WaitForPage("ChooseNewSite.htm"));
  Click("#btnFav");
  Click("#btnNext");
  ASSERT_TRUE(WaitForPage("ChooseFavorites.htm"));
  const std::string tree = "NamespaceTreeView";
  ASSERT_TRUE(WaitFor(Rows(tree), "Chromium"));
  // Folders open with a real click and the Right key, as a user opens them.
  ClickElement(Row(tree, "Chromium"));
  lumatap::test::press_keys({"Right"});
  ASSERT_TRUE(WaitFor(Rows(tree), "Chromium|Bookmarks bar"));
  ClickElement(Row(tree, "Bookmarks bar"));
  lumatap::test::press_keys({"Right"});
  ASSERT_TRUE(WaitFor(Rows(tree), "Chromium|Bookmarks bar|News|Debian"));
  ClickElement(Row(tree, "Debian"));
  const std::string url = "C:\\users\\" + UserName() + "\\Favorites\\Chromium\\Bookmarks bar\\Debian.url";
  EXPECT_TRUE(WaitFor(Value("txtPathBox"), url));
  EXPECT_TRUE(WaitFor(Value("txtNameBox"), "Debian"));
  Screenshot("desktop-favorites");
  ASSERT_TRUE(WaitFor(Disabled("btnNext"), "false"));
  Click("#btnNext");
  ASSERT_TRUE(WaitForPage("ConfigAgain.htm"));
  driver_->click("#btnCancel");
  ASSERT_TRUE(BriskletEnds(15s));
  EXPECT_EQ(UserValue(203, "Title"), "Debian");
  EXPECT_EQ(UserValue(203, "Path"), url);

  fs::remove(shell_log_);
  lumatap::test::press_keys({"XF86Mail"});
  EXPECT_TRUE(lumatap::test::wait_until("the bookmark opened", 10s, [&] {
    return ShellLog().find("https://www.debian.org/") != std::string::npos;
  })) << Logs();
  EXPECT_NE(ShellLog().find("file=" + json_quote(url)), std::string::npos) << ShellLog();
}

}  // namespace
}  // namespace lumatap::e2e
