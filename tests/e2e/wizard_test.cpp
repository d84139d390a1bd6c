// The user's journeys through Brisklet's pages, each ending in what the button
// configuration object now holds: the registry of the installation.
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "journey.h"
#include "wait.h"
#include "x_input.h"

namespace lumatap::e2e {
namespace {

using namespace std::chrono_literals;

std::string Tooltip(const std::string& button) {
  return "top.buttonPanel.document.getElementById('" + button + "').title";
}

using Wizard = Journey;

// The typical request: the e-mail key gets a recommended website.
TEST_F(Wizard, MailKeyGetsARecommendedWebsite) {
  Start();
  EXPECT_EQ(Press(203), "stolen");  // the panel's advisor has the key
  WaitFor(kSelected, "mail");
  WaitFor(Value("buttonTitle"), "Ketrel Web Mail");
  Screenshot("mail-pressed");

  Click("#btnWeb");
  ASSERT_TRUE(WaitForPage("ChooseNewSite.htm"));
  // Only the selected key answers while the wizard runs.
  EXPECT_EQ(Press(204), "stolen");
  // Staying is about time: a wrong selection would follow the press within
  // moments, so give it that long.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Lower(kSelected), "mail");
  Click("#btnNext");  // the recommended list is chosen at load
  ASSERT_TRUE(WaitForPage("ChooseRecSite.htm"));
  EXPECT_EQ(Lower("document.getElementById('siteList').options.length"), "12");
  EXPECT_EQ(Lower(Disabled("btnNext")), "true");

  ClickRow("siteList", 1);
  WaitFor(Value("txtNameBox"), "BBC News");
  WaitFor(Disabled("btnNext"), "false");
  ASSERT_TRUE(driver_->clear("#txtNameBox"));
  Type("#txtNameBox", "News");
  WaitFor(Value("txtNameBox"), "News");
  WaitFor(Disabled("btnNext"), "false");
  Screenshot("mail-recommended-site");
  Click("#btnNext");

  ASSERT_TRUE(WaitForPage("ConfigAgain.htm"));
  WaitFor(Value("txtNameBox"), "News");
  EXPECT_EQ(Lower(Tooltip("mail")), "News");
  Screenshot("mail-confirmation");
  driver_->click("#btnCancel");  // No: the program may end before the driver answers
  EXPECT_TRUE(BriskletEnds(15s));
  EXPECT_EQ(UserValue(203, "Title"), "News");
  EXPECT_EQ(UserValue(203, "Path"), "https://www.bbc.com/news");
}

// The physical e-mail key, as the X server sends it: while no page holds the
// key the service starts the button's target; with Brisklet up, the panel
// takes the press and selects the key.
TEST_F(Wizard, PhysicalMailKeyLaunchesItsTargetOrSelectsTheKey) {
  lumatap::test::press_keys({"XF86Mail"});
  EXPECT_TRUE(lumatap::test::wait_until("the mail key's target started", [&] {
    return ShellLog().find("file=\"http://mail.ketrel.com/\"") != std::string::npos;
  })) << Logs();

  Start();
  WaitFor(kSelected, "rocket");
  lumatap::test::press_keys({"XF86Mail"});
  EXPECT_TRUE(WaitFor(kSelected, "mail")) << Logs();
  WaitFor(Value("buttonTitle"), "Ketrel Web Mail");
}

// Brisklet's panel holds the key but its program no longer reads (stopped
// here, as one on its way out or hung is): the physical press is not lost,
// the button's target starts.
TEST_F(Wizard, APhysicalPressBriskletCanNoLongerTakeStartsTheTarget) {
  Start();
  WaitFor(kSelected, "rocket");
  ASSERT_EQ(::kill(brisklet_pid_, SIGSTOP), 0);
  ASSERT_TRUE(lumatap::test::press_keys({"XF86Mail"}));
  ::testing::AssertionResult launched = lumatap::test::wait_until("the mail key's target started", 10s, [&] {
    return ShellLog().find("file=\"http://mail.ketrel.com/\"") != std::string::npos;
  });
  ASSERT_EQ(::kill(brisklet_pid_, SIGCONT), 0);
  EXPECT_TRUE(launched) << Logs();
}

// What a button object holds is shown as text, never read as markup.
TEST_F(Wizard, TitlesWithMarkupShowLiterally) {
  const std::string title = "<b>Mail</b> &amp; more";
  const std::string key = "HKCU\\Software\\Ketrel\\Ketrel Lumatap Button Support\\Buttons\\203";
  Reg({"add", key, "/v", "Title", "/t", "REG_SZ", "/d", title, "/f"});
  Reg({"add", key, "/v", "Path", "/t", "REG_SZ", "/d", "http://example.com/", "/f"});
  Start();
  EXPECT_EQ(Press(203), "stolen");
  WaitFor(kSelected, "mail");
  EXPECT_TRUE(WaitFor(Value("buttonTitle"), title)) << Lower(Value("buttonTitle"));
  EXPECT_EQ(Lower(Tooltip("mail")), title);
  EXPECT_EQ(Lower("document.getElementsByTagName('b').length"), "0");
}

TEST_F(Wizard, EachMachineTypeHasItsPanelAndInitialButton) {
  struct Case {
    const char* type;
    const char* panel;
    const char* initial;
    const char* title;
  } cases[] = {
      {"desktop", "ButtonPanel.htm", "rocket", "Ketrel Support"},
      {"desktopsmb", "ButtonPanelSMB.htm", "launch", "Ketrel Home Page"},
      {"portable4", "PButtonPanel.htm", "q", "Ketrel Q"},
      {"portable6", "P6ButtonPanel.htm", "rocket", "Ketrel Support"},
      {"something else", "ButtonPanel.htm", "rocket", "Ketrel Support"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetMachineType(c.type);
    Start();
    EXPECT_EQ(Lower("top.buttonPanel.location.pathname.replace(/^.*\\//, '')"), c.panel);
    EXPECT_EQ(Lower(kSelected), c.initial);
    WaitFor(Value("buttonTitle"), c.title);
    Screenshot(std::string("machine-") + (c.type[0] == 's' ? "other" : c.type));
    Stop();
  }
}

TEST_F(Wizard, TypedBarePrefixIsStoredAsItIsAndRestoreBringsBackTheOriginal) {
  Start();
  ClickPanel("search");
  WaitFor(Value("buttonTitle"), "Ketrel Search");
  EXPECT_EQ(Lower("document.getElementById('btnRestore').style.display"), "none");
  Click("#btnWeb");
  ASSERT_TRUE(WaitForPage("ChooseNewSite.htm"));
  Click("#btnWeb");  // the radio button "Type in a web address."
  Click("#btnNext");
  ASSERT_TRUE(WaitForPage("TypeWebAddr.htm"));
  EXPECT_EQ(Lower(Value("txtPathBox")), "http://");
  EXPECT_EQ(Lower(Disabled("btnNext")), "true");
  Type("#txtNameBox", "Bare");
  WaitFor(Disabled("btnNext"), "false");
  Click("#btnNext");
  ASSERT_TRUE(WaitForPage("ConfigAgain.htm"));
  WaitFor(Value("txtNameBox"), "Bare");
  EXPECT_EQ(UserValue(204, "Title"), "Bare");
  EXPECT_EQ(UserValue(204, "Path"), "http://");

  EXPECT_EQ(DimmedPanelButtons(), 8);
  Click("#btnOk");  // Yes: back to the selection pane, same button, every button answering
  ASSERT_TRUE(WaitForPage("Selection.htm"));
  WaitFor(Value("buttonTitle"), "Bare");
  EXPECT_EQ(Lower(kSelected), "search");
  EXPECT_EQ(DimmedPanelButtons(), 0);
  EXPECT_EQ(Lower(Tooltip("search")), "Bare");
  EXPECT_NE(Lower("document.getElementById('btnRestore').style.display"), "none");
  Screenshot("restore-offered");
  Click("#btnRestore");
  WaitFor(Value("buttonTitle"), "Ketrel Search");
  EXPECT_EQ(Lower(Tooltip("search")), "Ketrel Search");
  EXPECT_EQ(Lower("document.getElementById('btnRestore').style.display"), "none");
  EXPECT_EQ(UserValue(204, "Title"), "");
  EXPECT_EQ(UserValue(204, "Path"), "");
  EXPECT_TRUE(BriskletRunning());
}

TEST_F(Wizard, BackReturnsAndCancelEndsWithNothingStored) {
  Start();
  ClickPanel("mail");
  WaitFor(Value("buttonTitle"), "Ketrel Web Mail");
  Click("#btnWeb");
  ASSERT_TRUE(WaitForPage("ChooseNewSite.htm"));
  Click("#btnWeb");
  Click("#btnNext");
  ASSERT_TRUE(WaitForPage("TypeWebAddr.htm"));
  Type("#txtPathBox", "http://example.org/");  // replaces the selected prefix
  Type("#txtNameBox", "Example");
  WaitFor(Value("txtPathBox"), "http://example.org/");
  Click("#btnPrev");
  ASSERT_TRUE(WaitForPage("ChooseNewSite.htm"));
  driver_->click("#btnCancel");
  EXPECT_TRUE(BriskletEnds(15s));
  EXPECT_EQ(UserValue(203, "Title"), "");
  EXPECT_EQ(UserValue(203, "Path"), "");
}

TEST_F(Wizard, RecommendedProgramByDoubleClick) {
  Start();
  ClickPanel("launch");
  WaitFor(Value("buttonTitle"), "Ketrel Home Page");
  Click("#btnProg");
  ASSERT_TRUE(WaitForPage("ChooseNewProg.htm"));
  Click("#btnNext");
  ASSERT_TRUE(WaitForPage("ChooseRecProg.htm"));
  std::string first = Lower("document.getElementById('progList').options[0].text");
  std::string path = Lower("document.getElementById('progList').options[0].value");
  ASSERT_FALSE(first.empty());
  ClickRow("progList", 0, 2);
  ASSERT_TRUE(WaitForPage("ConfigAgain.htm"));
  WaitFor(Value("txtNameBox"), first);
  EXPECT_EQ(UserValue(201, "Title"), first);
  EXPECT_EQ(UserValue(201, "Path"), path);
}

TEST_F(Wizard, OwnProgramWithArgumentsIsRefusedThenCorrected) {
  Start();
  ClickPanel("launch");
  WaitFor(Value("buttonTitle"), "Ketrel Home Page");
  Click("#btnProg");
  ASSERT_TRUE(WaitForPage("ChooseNewProg.htm"));
  Click("#btnOwn");
  Click("#btnNext");
  ASSERT_TRUE(WaitForPage("ChooseOwnProg.htm"));
  Type("#txtPathBox", "Z:\\usr\\bin\\no-such-program -q");
  Type("#txtNameBox", "Sums");
  WaitFor(Disabled("btnNext"), "false");
  Click("#btnNext");
  // Refused: the warning sound, the page stays, the path selected for retyping.
  EXPECT_TRUE(lumatap::test::wait_until("the warning sound", [&] {
    return ShellLog().find("MessageBeep type=48") != std::string::npos;
  })) << ShellLog();
  EXPECT_EQ(Lower("location.pathname.replace(/^.*\\//, '')"), "ChooseOwnProg.htm");
  EXPECT_EQ(Lower("document.activeElement.id"), "txtPathBox");
  EXPECT_EQ(UserValue(201, "Title"), "");

  Type("#txtPathBox", "Z:\\usr\\bin\\bc -q");  // replaces the selected text
  WaitFor(Value("txtPathBox"), "Z:\\usr\\bin\\bc -q");
  Click("#btnNext");
  ASSERT_TRUE(WaitForPage("ConfigAgain.htm"));
  EXPECT_EQ(UserValue(201, "Title"), "Sums");
  EXPECT_EQ(UserValue(201, "Path"), "Z:\\usr\\bin\\bc -q");
}

// A button whose setting belongs to another program hands it over and ends.
TEST_F(Wizard, HandOverStartsTheButtonsProgramAndEnds) {
  struct Case {
    const char* button;
    int id;
    const char* action;
    const char* path_value;
    const char* command_value;
  } cases[] = {
      {"lightbulb", 207, "#btnProg", "AppProgrammingPath", "AppProgrammingCommandLine"},
      {"search", 204, "#btnWeb", "InternetProgrammingPath", "InternetProgrammingCommandLine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    std::string key = "HKLM\\Software\\Ketrel\\Ketrel Lumatap Button Support\\Buttons\\" + std::to_string(c.id);
    Reg({"add", key, "/v", c.path_value, "/t", "REG_SZ", "/d", "Z:\\usr\\bin\\true", "/f"});
    Reg({"add", key, "/v", c.command_value, "/t", "REG_SZ", "/d", "--configure " + std::to_string(c.id), "/f"});
    std::filesystem::remove(shell_log_);
    Start();
    ClickPanel(c.button);
    WaitFor(kSelected, c.button);
    driver_->click(c.action);  // the program may end before the driver answers
    EXPECT_TRUE(BriskletEnds(15s));
    std::string log = ShellLog();
    EXPECT_NE(log.find("ShellExecuteA file=\"Z:\\\\usr\\\\bin\\\\true\" params=\"--configure " +
                       std::to_string(c.id) + "\""),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("run=\"/usr/bin/true\" \"--configure\""), std::string::npos) << log;
    driver_.reset();
  }
}

TEST_F(Wizard, SelectionPaneSpeaksTheUsersLanguage) {
  struct Case {
    const char* lang;
    const char* shot;
    const char* caption;
    const char* web;
  } cases[] = {
      {"de_DE.UTF-8", "de", "Die ausgewählte Taste startet zurzeit:", "Neue Website starten..."},
      {"ja_JP.UTF-8", "ja", "選択したボタンの現在の起動先:", "新しい Web サイトを起動..."},
      {"zh_CN.UTF-8", "zh_CN", "所选按钮当前设置为启动：", "启动新网站..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    Env("LANG", c.lang);
    Start();
    WaitFor(Value("buttonTitle"), "Ketrel Support");
    EXPECT_EQ(Lower("document.body.textContent.indexOf(" + json_quote(c.caption) + ") >= 0"), "true");
    EXPECT_EQ(Lower("document.getElementById('btnWeb').textContent.trim()"), c.web);
    // The shell and the pictures are the same in every language.
    EXPECT_EQ(Lower("top.buttonPanel.location.pathname.replace(/^.*\\//, '')"), "ButtonPanel.htm");
    Screenshot(std::string("language-") + c.shot);
    Stop();
  }
}

}  // namespace
}  // namespace lumatap::e2e
