#include <gtest/gtest.h>

#include <string>

#include "afx/afxwin.h"

namespace {

TEST(LaunchSwitch, RuleTable) {
  struct Case {
    const char* line;
    const char* name;
    bool found;
    const char* rest;
  } cases[] = {
      {"-Embedding", "Embedding", true, ""},
      {"/Embedding", "Embedding", true, ""},
      {"/Automation", "Automation", true, ""},
      {"-Automation", "Automation", true, ""},
      {"-embedding", "Embedding", false, "-embedding"},  // case matters
      {"/EMBEDDING", "Embedding", false, "/EMBEDDING"},
      {"/Embeddingxyz", "Embedding", true, "xyz"},  // what follows is not looked at
      {"x -Embedding y", "Embedding", true, "x  y"},
      {"Embedding", "Embedding", false, "Embedding"},         // no prefix
      {"--automation", "Automation", false, "--automation"},  // the WebDriver flag
      {"--automation", "Embedding", false, "--automation"},
      {"--Automation", "Automation", true, "-"},                  // '-' then "Automation"
      {"C:\\dir/Embedding\\x", "Embedding", true, "C:\\dir\\x"},  // anywhere in the line
      {"-Embeddin", "Embedding", false, "-Embeddin"},
      {"-", "Embedding", false, "-"},
      {"", "Embedding", false, ""},
      {"-x -Embedding -Embedding", "Embedding", true, "-x  -Embedding"},  // one at a time
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    EXPECT_EQ(lumatap::afx::take_switch(line, c.name), c.found) << c.line << " / " << c.name;
    EXPECT_EQ(line, c.rest) << c.line << " / " << c.name;
  }
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override { AfxOleSetUserCtrl(TRUE); }
  void TearDown() override {
    AfxOleSetUserCtrl(TRUE);
    lumatap::afx::set_release_all_objects_hook(nullptr);
  }
};

TEST_F(AppTest, ParseCommandLineMarksAClientStart) {
  struct Case {
    const char* line;
    BOOL embedded;
    BOOL automated;
    const char* rest;
    const char* file;
  } cases[] = {
      {"-Embedding", TRUE, FALSE, "", ""},
      {"/Automation", FALSE, TRUE, "", ""},
      {"-embedding", FALSE, FALSE, "-embedding", ""},
      {"--automation", FALSE, FALSE, "--automation", ""},
      {"doc.txt -Embedding", TRUE, FALSE, "doc.txt ", "doc.txt"},
      {"\"my doc.txt\"", FALSE, FALSE, "\"my doc.txt\"", "my doc.txt"},
  };
  for (const Case& c : cases) {
    CWinApp app;
    AfxOleSetUserCtrl(TRUE);
    app.SetCommandLine(c.line);
    CCommandLineInfo info;
    app.ParseCommandLine(info);
    EXPECT_EQ(info.m_bRunEmbedded, c.embedded) << c.line;
    EXPECT_EQ(info.m_bRunAutomated, c.automated) << c.line;
    EXPECT_STREQ(app.m_lpCmdLine, c.rest) << c.line;
    EXPECT_STREQ(info.m_strFileName, c.file) << c.line;
    EXPECT_EQ(AfxOleGetUserCtrl(), !(c.embedded || c.automated)) << c.line;
  }
}

TEST_F(AppTest, RunEmbeddedAndRunAutomated) {
  CWinApp app;
  app.SetCommandLine("/Automation");
  EXPECT_FALSE(app.RunEmbedded());
  EXPECT_TRUE(AfxOleGetUserCtrl());
  EXPECT_TRUE(app.RunAutomated());
  EXPECT_FALSE(AfxOleGetUserCtrl());
  EXPECT_STREQ(app.m_lpCmdLine, "");
  EXPECT_FALSE(app.RunAutomated());  // removed
}

TEST_F(AppTest, ApplicationDefaults) {
  {
    CWinApp app;
    app.SetCurrentHandles();
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(AfxGetThread(), &app);
    EXPECT_STREQ(app.m_pszAppName, "afx_test");
    EXPECT_STREQ(app.m_pszExeName, "afx_test");
    EXPECT_STREQ(AfxGetAppName(), "afx_test");
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_TRUE(app.Enable3dControlsStatic());
    EXPECT_FALSE(app.CWinThread::InitInstance());
  }
  EXPECT_EQ(AfxGetApp(), nullptr);
  CWinApp named("Named");
  named.SetCurrentHandles();
  EXPECT_STREQ(named.m_pszAppName, "Named");
  EXPECT_STREQ(named.m_pszExeName, "afx_test");
}

int hook_calls = 0;
void count_hook() { ++hook_calls; }

TEST_F(AppTest, LastUnlockEndsAClientStartOnce) {
  lumatap::afx::set_release_all_objects_hook(count_hook);
  hook_calls = 0;
  AfxOleSetUserCtrl(FALSE);  // started for a client
  AfxOleLockApp();
  AfxOleLockApp();
  EXPECT_FALSE(AfxOleCanExitApp());
  AfxOleUnlockApp();
  EXPECT_EQ(hook_calls, 0);
  AfxOleUnlockApp();
  EXPECT_TRUE(AfxOleCanExitApp());
  EXPECT_EQ(hook_calls, 1);
  EXPECT_TRUE(AfxOleGetUserCtrl());
  AfxOleLockApp();
  AfxOleUnlockApp();
  EXPECT_EQ(hook_calls, 1) << "at most once";
}

TEST_F(AppTest, LastUnlockOfAUserStartDoesNothing) {
  lumatap::afx::set_release_all_objects_hook(count_hook);
  hook_calls = 0;
  AfxOleLockApp();
  AfxOleUnlockApp();
  EXPECT_EQ(hook_calls, 0);
}

TEST_F(AppTest, ControlContainerKeepsTheManager) {
  auto* manager = reinterpret_cast<COccManager*>(0x1234);
  AfxEnableControlContainer(manager);
  EXPECT_TRUE(lumatap::afx::control_container_enabled());
  EXPECT_EQ(lumatap::afx::occ_manager(), manager);
  AfxEnableControlContainer(nullptr);
}

TEST(CommandLine, QuotingOfArguments) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {{"prog"}, ""},
      {{"prog", "-Embedding"}, "-Embedding"},
      {{"prog", "a b", "c"}, "\"a b\" c"},
      {{"prog", ""}, "\"\""},
      {{"prog", "say \"hi\""}, "\"say \\\"hi\\\"\""},
      {{"prog", "C:\\dir with space\\"}, "\"C:\\dir with space\\\\\""},
      {{"prog", "C:\\plain\\"}, "C:\\plain\\"},
  };
  for (Case& c : cases) {
    std::vector<char*> argv;
    for (std::string& a : c.args) argv.push_back(a.data());
    EXPECT_EQ(lumatap::afx::build_command_line(static_cast<int>(argv.size()), argv.data()), c.line);
  }
}

TEST(CommandLine, ParseParamSeesArgumentsAsTheRuntimeSplitsThem) {
  struct Recorder : CCommandLineInfo {
    std::vector<std::string> seen;
    void ParseParam(LPCTSTR p, BOOL flag, BOOL last) override {
      seen.push_back(std::string(flag ? "flag:" : "") + p + (last ? "|last" : ""));
    }
  };
  CWinApp app;
  app.SetCommandLine("/x \"a b\" \"say \\\"hi\\\"\" c\\\\\" d\"");
  Recorder r;
  app.ParseCommandLine(r);
  EXPECT_EQ(r.seen, (std::vector<std::string>{"flag:x", "a b", "say \"hi\"", "c\\ d|last"}));
}

}  // namespace
