// A program or document of the user's own on ChooseOwnProg.htm: picked in
// the trees with real clicks, or through the file dialog.
#include <gtest/gtest.h>

#include <thread>

#include "journey.h"

namespace lumatap::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class OwnProgram : public Journey {
 protected:
  void Open() {
    Start();
    ClickPanel("launch");
    ASSERT_TRUE(WaitFor(kSelected, "launch"));
    Click("#btnProg");
    ASSERT_TRUE(WaitForPage("ChooseNewProg.htm"));
    Click("#btnOwn");
    Click("#btnNext");
    ASSERT_TRUE(WaitForPage("ChooseOwnProg.htm"));
  }
  void ExpectBoxes(const std::string& path, const std::string& name, bool ok) {
    EXPECT_TRUE(WaitFor(Value("txtPathBox"), path));
    EXPECT_TRUE(WaitFor(Value("txtNameBox"), name));
    EXPECT_TRUE(WaitFor(Disabled("btnNext"), ok ? "false" : "true"));
  }
  // Opens the file dialog with a real click and, once it is on screen, sends it keys.
  void Browse(const std::string& keys) {
    size_t before = read_file(dialog_log_).size();
    ClickElement("document.getElementById('btnBrowse')");
    // The page waits in browse() now: no script until the dialog has gone.
    for (int i = 0; i < 150 && read_file(dialog_log_).size() == before; ++i)
      std::this_thread::sleep_for(100ms);
    ASSERT_NE(read_file(dialog_log_).size(), before) << "no file dialog";
    std::this_thread::sleep_for(400ms);
    Screenshot("own-program-dialog");
    ASSERT_EQ(std::system(("xdotool " + keys).c_str()), 0);
  }

  fs::path dialog_log_;
};

const char kShortcut[] =
    "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Lumatap Button Support.lnk";

TEST_F(OwnProgram, TreeItemsFillTheBoxesFoldersEmptyThemAndSwitchingKeepsThem) {
  Open();
  ASSERT_TRUE(WaitFor(Row("progTreeView", "Accessories") + " != null", "true"));
  ClickElement(Row("progTreeView", "Lumatap Button Support"));
  ExpectBoxes(kShortcut, "Lumatap Button Support", true);
  ClickElement(Row("progTreeView", "Accessories"));
  ExpectBoxes("", "", false);
  ClickElement(Row("progTreeView", "Lumatap Button Support"));
  ExpectBoxes(kShortcut, "Lumatap Button Support", true);

  // Documents to the front and back again: the boxes and OK stay as they are.
  Click("#radDoc");
  EXPECT_TRUE(WaitFor("document.getElementById('docTreeView').style.zIndex", "200"));
  EXPECT_EQ(Lower("document.getElementById('progTreeView').style.zIndex"), "100");
  Screenshot("own-program-documents");
  ExpectBoxes(kShortcut, "Lumatap Button Support", true);
  Click("#radProg");
  EXPECT_TRUE(WaitFor("document.getElementById('progTreeView').style.zIndex", "200"));
  ExpectBoxes(kShortcut, "Lumatap Button Support", true);

  Click("#btnNext");
  ASSERT_TRUE(WaitForPage("ConfigAgain.htm"));
  EXPECT_TRUE(WaitFor(Value("txtNameBox"), "Lumatap Button Support"));
  EXPECT_EQ(UserValue(201, "Title"), "Lumatap Button Support");
  EXPECT_EQ(UserValue(201, "Path"), kShortcut);
}

TEST_F(OwnProgram, BrowseCancelledEmptiesTheBoxesAndAChosenFileIsStored) {
  dialog_log_ = dir_ / "filedialog.log";
  Env("LUMATAP_FILEDIALOG_LOG", dialog_log_.string());
  Open();
  Type("#txtPathBox", "Z:\\usr\\bin\\bc");
  Type("#txtNameBox", "Sums");
  ExpectBoxes("Z:\\usr\\bin\\bc", "Sums", true);

  Browse("key --clearmodifiers Escape");
  ExpectBoxes("", "", false);
  EXPECT_EQ(Lower("document.activeElement.id"), "txtNameBox");

  fs::path program = prefix_ / "drive_c/Program Files/Ketrel/Lumatap Button Support/Vantrel.exe";
  ASSERT_TRUE(fs::exists(program));
  Browse("type --delay 15 " + quote(program.string()) +
         " && sleep 0.4 && xdotool key --clearmodifiers Return");
  const char dos[] = "C:\\Program Files\\Ketrel\\Lumatap Button Support\\Vantrel.exe";
  ExpectBoxes(dos, "Vantrel", true);
  EXPECT_EQ(Lower("document.activeElement.id"), "txtNameBox");
  Click("#btnNext");
  ASSERT_TRUE(WaitForPage("ConfigAgain.htm"));
  EXPECT_EQ(UserValue(201, "Title"), "Vantrel");
  EXPECT_EQ(UserValue(201, "Path"), dos);
}

}  // namespace
}  // namespace lumatap::e2e
