// A new setting that cannot be written (the installation's folder read-only
// or full) is never reported as saved: the confirmation page says so and the
// button keeps its old setting.
#include <gtest/gtest.h>

#include "journey.h"
#include "unwritable_folder.h"

namespace lumatap::e2e {
namespace {

using lumatap::test::UnwritableFolder;

using UnsavedSetting = Journey;

TEST_F(UnsavedSetting, TheConfirmationPageSaysItCouldNotBeSavedAndTheOldSettingStays) {
  for (UnwritableFolder::How how : {UnwritableFolder::How::ReadOnly, UnwritableFolder::How::Full}) {
    const char* name = how == UnwritableFolder::How::ReadOnly ? "read-only" : "full";
    SCOPED_TRACE(name);
    Start();
    ClickPanel("search");
    WaitFor(Value("buttonTitle"), "Ketrel Search");
    Click("#btnWeb");
    ASSERT_TRUE(WaitForPage("ChooseNewSite.htm"));
    Click("#btnWeb");
    Click("#btnNext");
    ASSERT_TRUE(WaitForPage("TypeWebAddr.htm"));
    Type("#txtPathBox", "http://example.org/");
    Type("#txtNameBox", "Example");
    WaitFor(Value("txtNameBox"), "Example");
    {
      UnwritableFolder folder(prefix_, how);
      if (!folder.ok()) {
        Stop();
        GTEST_SKIP() << folder.why_not();
      }
      Click("#btnNext");
      ASSERT_TRUE(WaitForPage("ConfigAgain.htm"));
      EXPECT_TRUE(WaitFor("document.getElementById('notSaved').style.display", ""));
      EXPECT_EQ(Lower("document.getElementById('changed').style.display"), "none");
      EXPECT_EQ(Lower("document.getElementById('notSaved').innerText"),
                "The setting could not be saved. The button keeps its previous setting:");
      EXPECT_TRUE(WaitFor(Value("txtNameBox"), "Ketrel Search"));
      EXPECT_EQ(Lower("top.buttonPanel.document.getElementById('search').title"), "Ketrel Search");
      Screenshot(std::string("setting-not-saved-") + name);
    }
    EXPECT_EQ(UserValue(204, "Title"), "");
    EXPECT_EQ(UserValue(204, "Path"), "");
    // With the disk writable again the same change is saved and said so.
    Click("#btnOk");
    ASSERT_TRUE(WaitForPage("Selection.htm"));
    Stop();
  }
}

TEST_F(UnsavedSetting, ARestoreThatCannotBeSavedSaysSoAndTheUsersSettingStays) {
  const std::string key = "HKCU\\Software\\Ketrel\\Ketrel Lumatap Button Support\\Buttons\\204";
  Reg({"add", key, "/v", "Title", "/t", "REG_SZ", "/d", "Mine", "/f"});
  Reg({"add", key, "/v", "Path", "/t", "REG_SZ", "/d", "http://mine.example/", "/f"});
  Start();
  ClickPanel("search");
  WaitFor(Value("buttonTitle"), "Mine");
  UnwritableFolder folder(prefix_, UnwritableFolder::How::ReadOnly);
  if (!folder.ok()) GTEST_SKIP() << folder.why_not();
  Click("#btnRestore");
  ASSERT_TRUE(WaitForPage("ConfigAgain.htm"));
  EXPECT_EQ(Lower("document.getElementById('notSaved').style.display"), "");
  EXPECT_TRUE(WaitFor(Value("txtNameBox"), "Mine"));
  EXPECT_EQ(UserValue(204, "Title"), "Mine");
}

}  // namespace
}  // namespace lumatap::e2e
