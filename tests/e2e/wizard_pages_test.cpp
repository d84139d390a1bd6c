// Every page of the change wizard: Back leads to the page before it, Cancel
// ends the program with nothing stored; and the portal page's OK.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "journey.h"

namespace lumatap::e2e {
namespace {

using namespace std::chrono_literals;

struct Step {
  const char* click;
  const char* page;  // the page it leads to, "" when it stays
};

struct PageCase {
  const char* page;
  const char* button;  // in the desktop panel
  int id;
  std::vector<Step> steps;  // from the selection pane
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.page; }

const PageCase kPages[] = {
    {"ChooseNewSite.htm", "mail", 203, {{"#btnWeb", "ChooseNewSite.htm"}}},
    {"ChooseRecSite.htm", "mail", 203, {{"#btnWeb", "ChooseNewSite.htm"}, {"#btnNext", "ChooseRecSite.htm"}}},
    {"ChooseFavorites.htm",
     "mail",
     203,
     {{"#btnWeb", "ChooseNewSite.htm"}, {"#btnFav", ""}, {"#btnNext", "ChooseFavorites.htm"}}},
    {"TypeWebAddr.htm",
     "mail",
     203,
     {{"#btnWeb", "ChooseNewSite.htm"}, {"#btnWeb", ""}, {"#btnNext", "TypeWebAddr.htm"}}},
    {"Portal.htm", "fav", 202, {{"#btnWeb", "Portal.htm"}}},
    {"ChooseNewProg.htm", "launch", 201, {{"#btnProg", "ChooseNewProg.htm"}}},
    {"ChooseRecProg.htm", "launch", 201, {{"#btnProg", "ChooseNewProg.htm"}, {"#btnNext", "ChooseRecProg.htm"}}},
    {"ChooseOwnProg.htm",
     "launch",
     201,
     {{"#btnProg", "ChooseNewProg.htm"}, {"#btnOwn", ""}, {"#btnNext", "ChooseOwnProg.htm"}}},
};

class WizardPage : public Journey, public ::testing::WithParamInterface<PageCase> {
 protected:
  // Runs steps [from, end); false when a page did not come.
  bool Walk(size_t from) {
    const auto& steps = GetParam().steps;
    for (size_t i = from; i < steps.size(); ++i) {
      Click(steps[i].click);
      if (*steps[i].page && !WaitForPage(steps[i].page)) return false;
    }
    return true;
  }
};

TEST_P(WizardPage, BackLeadsToThePageBeforeAndCancelStoresNothing) {
  const PageCase& c = GetParam();
  Start();
  ClickPanel(c.button);
  ASSERT_TRUE(WaitFor(kSelected, c.button));
  ASSERT_TRUE(Walk(0));
  // While the wizard runs only the selected button answers.
  EXPECT_EQ(DimmedPanelButtons(), 8);

  // The page before: the last earlier step that led to a page, else the selection pane.
  size_t before = c.steps.size() - 1;
  while (before > 0 && !*c.steps[before - 1].page) --before;
  const char* previous = before == 0 ? "Selection.htm" : c.steps[before - 1].page;
  Click("#btnPrev");
  ASSERT_TRUE(WaitForPage(previous));
  if (before == 0) {
    EXPECT_EQ(DimmedPanelButtons(), 0);
    EXPECT_EQ(Lower(kSelected), c.button);
  }
  ASSERT_TRUE(Walk(before));

  driver_->click("#btnCancel");  // the program may end before the driver answers
  EXPECT_TRUE(BriskletEnds(15s)) << Logs();
  EXPECT_EQ(UserValue(c.id, "Title"), "");
  EXPECT_EQ(UserValue(c.id, "Path"), "");
  EXPECT_EQ(ShellLog().find("ShellExecuteA"), std::string::npos) << ShellLog();
}

INSTANTIATE_TEST_SUITE_P(EveryPage, WizardPage, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<PageCase>& info) {
                           std::string name = info.param.page;
                           return name.substr(0, name.find('.'));
                         });

using Portal = Journey;

// OK starts the button's configuration program, when it has one, and ends.
TEST_F(Portal, OkStartsTheButtonsConfigurationProgramAndEnds) {
  struct Case {
    const char* button;
    int id;
    const char* title;
    const char* programming_path;  // nullptr: as installed
    const char* started;           // nullptr: nothing
  } cases[] = {
      {"fav", 202, "Ketrel Shopping", nullptr,
       "ShellExecuteA file=\"http://www.ketrel.com/buttons/configure/?button=202\" params=\"\""},
      {"q", 206, "Ketrel Q", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    if (c.programming_path)
      Reg({"add", "HKLM\\Software\\Ketrel\\Ketrel Lumatap Button Support\\Buttons\\" + std::to_string(c.id),
           "/v", "ProgrammingPath", "/t", "REG_SZ", "/d", c.programming_path, "/f"});
    std::filesystem::remove(shell_log_);
    Start();
    ClickPanel(c.button);
    ASSERT_TRUE(WaitFor(kSelected, c.button));
    Click("#btnWeb");
    ASSERT_TRUE(WaitForPage("Portal.htm"));
    EXPECT_EQ(Lower("document.getElementById('btnName').textContent"), c.title);
    Screenshot(std::string("portal-") + c.button);
    driver_->click("#btnNext");
    EXPECT_TRUE(BriskletEnds(15s));
    std::string log = ShellLog();
    if (c.started)
      EXPECT_NE(log.find(c.started), std::string::npos) << log;
    else
      EXPECT_EQ(log.find("ShellExecuteA"), std::string::npos) << log;
    EXPECT_EQ(UserValue(c.id, "Title"), "");
    EXPECT_EQ(UserValue(c.id, "Path"), "");
    driver_.reset();
  }
}


using WizardEverywhere = Journey;

// The website wizard on the mail button of each machine's panel.
TEST_F(WizardEverywhere, TypedAddressOnEachMachineType) {
  for (const char* type : {"desktop", "desktopsmb", "portable4", "portable6"}) {
    SCOPED_TRACE(type);
    const std::string address = std::string("http://example.org/") + type, name = std::string("On ") + type;
    SetMachineType(type);
    Start();
    ClickPanel("mail");
    ASSERT_TRUE(WaitFor(kSelected, "mail"));
    Click("#btnWeb");
    ASSERT_TRUE(WaitForPage("ChooseNewSite.htm"));
    Click("#btnWeb");
    Click("#btnNext");
    ASSERT_TRUE(WaitForPage("TypeWebAddr.htm"));
    Type("#txtPathBox", address);  // replaces the selected prefix
    Type("#txtNameBox", name);
    Click("#btnNext");
    ASSERT_TRUE(WaitForPage("ConfigAgain.htm"));
    EXPECT_TRUE(WaitFor(Value("txtNameBox"), name));
    Screenshot(std::string("everywhere-") + type);
    Click("#btnOk");
    ASSERT_TRUE(WaitForPage("Selection.htm"));
    EXPECT_TRUE(WaitFor(Value("buttonTitle"), name));
    EXPECT_EQ(Lower(kSelected), "mail");
    EXPECT_EQ(DimmedPanelButtons(), 0);
    EXPECT_EQ(UserValue(203, "Title"), name);
    EXPECT_EQ(UserValue(203, "Path"), address);
    Stop();
  }
}

// The typical request in the user's language: every page speaks it, and what
// is stored is the entry the user picked.
TEST_F(WizardEverywhere, RecommendedSiteInEachLanguage) {
  struct Case {
    const char* lang;
    const char* shot;
    const char* click_below;
    const char* type_address;
    const char* changed_to;
  } cases[] = {
      {"de_DE.UTF-8", "de", "Wählen Sie eine der folgenden Möglichkeiten:", "Eine Webadresse eingeben.",
       "Die Einstellung der Taste wurde geändert in:"},
      {"ja_JP.UTF-8", "ja", "次のいずれかをクリックしてください:", "Web アドレスを入力する。",
       "ボタンの設定は次のように変更されました:"},
      {"zh_CN.UTF-8", "zh_CN", "请单击下面的选项：", "键入网址。", "按钮设置已更改为："},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    Env("LANG", c.lang);
    Start();
    ClickPanel("mail");
    ASSERT_TRUE(WaitFor(kSelected, "mail"));
    Click("#btnWeb");
    ASSERT_TRUE(WaitForPage("ChooseNewSite.htm"));
    EXPECT_EQ(Lower("document.querySelector('legend').textContent.trim()"), c.click_below);
    EXPECT_EQ(Lower("document.querySelector('label[for=btnWeb]').textContent.trim()"), c.type_address);
    Screenshot(std::string("everywhere-") + c.shot + "-choose");
    Click("#btnNext");
    ASSERT_TRUE(WaitForPage("ChooseRecSite.htm"));
    ASSERT_TRUE(WaitFor("document.getElementById('siteList').options.length > 2", "true"));
    const std::string title = Lower("document.getElementById('siteList').options[2].text");
    const std::string path = Lower("document.getElementById('siteList').options[2].value");
    ClickRow("siteList", 2);
    EXPECT_TRUE(WaitFor(Value("txtNameBox"), title));
    EXPECT_TRUE(WaitFor("document.getElementById('btnNext').disabled", "false"));
    Click("#btnNext");
    ASSERT_TRUE(WaitForPage("ConfigAgain.htm"));
    EXPECT_TRUE(WaitFor(Value("txtNameBox"), title));
    EXPECT_EQ(Lower("document.body.textContent.indexOf(" + json_quote(c.changed_to) + ") >= 0"), "true");
    Screenshot(std::string("everywhere-") + c.shot + "-changed");
    EXPECT_EQ(UserValue(203, "Title"), title);
    EXPECT_EQ(UserValue(203, "Path"), path);
    Stop();
  }
}

}  // namespace
}  // namespace lumatap::e2e
