// Every key the installation shows as programmable can be set from the
// pages, with real clicks and keys, and its physical key then starts the new
// setting.
#include <gtest/gtest.h>

#include <vector>

#include "journey.h"
#include "wait.h"
#include "x_input.h"

namespace lumatap::e2e {
namespace {

using namespace std::chrono_literals;

const char kAssignmentPage[] =
    "document.readyState == 'complete' && ['ChooseNewSite.htm', 'ChooseNewProg.htm', 'Portal.htm']"
    ".indexOf(location.pathname.replace(/^.*\\//, '')) >= 0";

using EveryButton = Journey;

TEST_F(EveryButton, EachShownChangeLeadsToAnAssignmentPage) {
  struct Case {
    const char* type;
    std::vector<const char*> keys;
  } cases[] = {
      {"desktop", {"rocket", "mail", "people", "q", "launch", "search", "lightbulb", "fav", "print"}},
      {"portable6", {"f2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetMachineType(c.type);
    Start();
    for (const char* key : c.keys) {
      SCOPED_TRACE(key);
      ClickPanelKey(key);
      ASSERT_TRUE(WaitFor(kSelected, key));
      for (const char* action : {"btnWeb", "btnProg"}) {
        if (Lower("document.getElementById('" + std::string(action) + "').style.display") == "none") continue;
        ClickElement("document.getElementById('" + std::string(action) + "')");
        EXPECT_TRUE(WaitFor(kAssignmentPage, "true")) << action;
        EXPECT_TRUE(BriskletRunning()) << action << " handed over\n" << ShellLog();
        ClickElement("document.getElementById('btnPrev')");
        ASSERT_TRUE(WaitForPage("Selection.htm"));
      }
    }
    Stop();
  }
}

// The rocket key gets a recommended program, F2 a typed address, which its
// physical key then starts.
TEST_F(EveryButton, RocketAndF2AreSetFromThePagesAndStartTheirNewSetting) {
  SetMachineType("portable6");
  Start();
  ClickPanelKey("rocket");
  ASSERT_TRUE(WaitFor(kSelected, "rocket"));
  ClickElement("document.getElementById('btnProg')");
  ASSERT_TRUE(WaitForPage("ChooseNewProg.htm"));
  ClickElement("document.getElementById('btnNext')");  // the recommended list is chosen at load
  ASSERT_TRUE(WaitForPage("ChooseRecProg.htm"));
  std::string program = Lower("document.getElementById('progList').options[0].value");
  ASSERT_FALSE(program.empty());
  ClickRow("progList", 0, 2);
  ASSERT_TRUE(WaitForPage("ConfigAgain.htm"));
  EXPECT_EQ(UserValue(501, "Path"), program);

  ClickElement("document.getElementById('btnOk')");  // Yes: another button
  ASSERT_TRUE(WaitForPage("Selection.htm"));
  ClickPanelKey("f2");
  ASSERT_TRUE(WaitFor(kSelected, "f2"));
  ClickElement("document.getElementById('btnWeb')");
  ASSERT_TRUE(WaitForPage("ChooseNewSite.htm"));
  ClickElement("document.getElementById('btnWeb')");  // "Type in a web address."
  ClickElement("document.getElementById('btnNext')");
  ASSERT_TRUE(WaitForPage("TypeWebAddr.htm"));
  TypeKeys("http://f2.example.org/");
  Keys("Tab");
  TypeKeys("F2 site");
  ASSERT_TRUE(WaitFor(Disabled("btnNext"), "false"));
  ClickElement("document.getElementById('btnNext')");
  ASSERT_TRUE(WaitForPage("ConfigAgain.htm"));
  EXPECT_EQ(UserValue(502, "Title"), "F2 site");
  EXPECT_EQ(UserValue(502, "Path"), "http://f2.example.org/");
  ClickElement("document.getElementById('btnCancel')");  // No: the program ends
  ASSERT_TRUE(BriskletEnds(15s));

  // Pressed once, right after the program ended: its advisors can no longer
  // take the press, so the new setting starts.
  ASSERT_TRUE(lumatap::test::press_keys({"XF86Launch2"}));
  EXPECT_TRUE(lumatap::test::wait_until("the new setting's target started", 10s, [&] {
    return ShellLog().find("file=\"http://f2.example.org/\"") != std::string::npos;
  })) << Logs();
}

}  // namespace
}  // namespace lumatap::e2e
