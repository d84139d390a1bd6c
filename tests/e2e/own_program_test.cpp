// A program or document of the user's own on ChooseOwnProg.htm: picked in
// the trees with real clicks, or through the file dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "journey.h"
#include "process.h"
#include "programs.h"
#include "wait.h"
#include "x_input.h"
#include "x_windows.h"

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
  // Opens the file dialog with a real click and, once it is on screen, types
  // into it (when text is given) and presses key.
  void Browse(const std::string& text, const std::string& key) {
    size_t before = read_file(dialog_log_).size();
    ClickElement("document.getElementById('btnBrowse')");
    // The page waits in browse() now: no script until the dialog has gone.
    ASSERT_TRUE(lumatap::test::wait_until("the file dialog logged",
                                          [&] { return read_file(dialog_log_).size() != before; }));
    Screenshot("own-program-dialog");
    EXPECT_TRUE(lumatap::test::answer_top_window(text, key));
  }

  // Whether only the main window is left within a bound.
  bool DialogCloses() {
    return lumatap::test::wait_until("only the main window left", 10s, [] {
      return lumatap::test::find_windows({.class_name = lumatap::test::kBriskletClass}).size() == 1;
    });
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

  Browse("", "Escape");
  ExpectBoxes("", "", false);
  EXPECT_EQ(Lower("document.activeElement.id"), "txtNameBox");

  fs::path program = prefix_ / "drive_c/Program Files/Ketrel/Lumatap Button Support/Vantrel.exe";
  ASSERT_TRUE(fs::exists(program));
  Browse(program.string(), "Return");
  const char dos[] = "C:\\Program Files\\Ketrel\\Lumatap Button Support\\Vantrel.exe";
  ExpectBoxes(dos, "Vantrel", true);
  EXPECT_EQ(Lower("document.activeElement.id"), "txtNameBox");
  Click("#btnNext");
  ASSERT_TRUE(WaitForPage("ConfigAgain.htm"));
  EXPECT_EQ(UserValue(201, "Title"), "Vantrel");
  EXPECT_EQ(UserValue(201, "Path"), dos);
}

// Names the session's old code page could not hold (Japanese in an English
// session, accented Latin in a Japanese one), chosen in the Documents tree:
// stored intact, and the button's key starts that very file.
class OwnProgramNames : public OwnProgram, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    Env("LANG", GetParam());
    OwnProgram::SetUp();
    if (HasFatalFailure()) return;
    started_ = dir_ / "started.log";
    fs::path program = dir_ / "open-document";
    // Beside itself, so the script names no path that would need quoting.
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >>\"$(dirname \"$0\")/started.log\"\n";
    fs::permissions(program, fs::perms::owner_all);
    Reg({"add", "HKLM\\Software\\Classes\\txtfile\\shell\\open\\command", "/ve", "/d",
         "Z:" + program.string() + " \"%1\"", "/f"});
  }
  fs::path started_;
};

TEST_P(OwnProgramNames, ADocumentNamedBeyondTheOldCodePageIsStoredAndStartedIntact) {
  const char* user = std::getenv("USER");
  std::string id = lumatap::test::run({"id", "-un"}).out;
  const std::string who = user && *user ? user : id.substr(0, id.find('\n'));
  const fs::path documents = prefix_ / "drive_c/users" / who / "Documents";
  const std::string names[] = {"\u65E5\u672C\u8A9E\u306E\u30E1\u30E2", "Caf\u00E9 cr\u00E8me"};
  for (const std::string& name : names) std::ofstream(documents / (name + ".txt")) << "text";
  size_t started = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string dos = "C:\\users\\" + who + "\\Documents\\" + name + ".txt";
    Open();
    Click("#radDoc");
    const std::string row = "Array.prototype.find.call(document.querySelectorAll('#docTreeView [role=treeitem]'), "
                            "function (r) { return r.textContent.indexOf(" + json_quote(name) + ") == 0; })";
    ASSERT_TRUE(WaitFor(row + " != null", "true")) << "the tree does not show " << name;
    ClickElement(row);
    EXPECT_TRUE(WaitFor(Value("txtPathBox"), dos));
    Click("#btnNext");
    ASSERT_TRUE(WaitForPage("ConfigAgain.htm")) << "refused: " << Lower(Value("txtPathBox"));
    EXPECT_EQ(UserValue(201, "Path"), dos);
    driver_->click("#btnCancel");
    ASSERT_TRUE(BriskletEnds(std::chrono::seconds(15)));
    Stop();
    lumatap::test::press_keys({"XF86WWW"});
    std::string lines;
    EXPECT_TRUE(lumatap::test::wait_until("the document started", 10s, [&] {
      lines = read_file(started_);
      return std::count(lines.begin(), lines.end(), '\n') > static_cast<long>(started);
    }));
    ++started;
    EXPECT_NE(lines.find(name + ".txt\n"), std::string::npos) << lines << ShellLog() << Logs();
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, OwnProgramNames, ::testing::Values("en_US.UTF-8", "ja_JP.UTF-8"),
                         [](const auto& info) { return std::string(info.param).substr(0, 2); });

// A path typed into the file dialog may name its drive, as the pages show
// paths, or be the Linux path of the file.
TEST_F(OwnProgram, BrowseTakesATypedDrivePathOrLinuxPath) {
  dialog_log_ = dir_ / "filedialog.log";
  Env("LUMATAP_FILEDIALOG_LOG", dialog_log_.string());
  Open();
  const char dos[] = "C:\\Program Files\\Ketrel\\Lumatap Button Support\\Vantrel.exe";
  fs::path program = prefix_ / "drive_c/Program Files/Ketrel/Lumatap Button Support/Vantrel.exe";
  ASSERT_TRUE(fs::exists(program));
  const std::string typed[] = {dos, "c:/program files/ketrel/lumatap button support/vantrel.exe",
                               program.string()};
  for (const std::string& path : typed) {
    SCOPED_TRACE(path);
    Browse(path, "Return");
    // A path the dialog refused leaves it open, and the page waiting for it.
    if (!DialogCloses()) {
      ADD_FAILURE() << "the file dialog refused " << path;
      Screenshot("typed-path-refused");
      lumatap::test::press_keys({"Escape"});
      ASSERT_TRUE(DialogCloses());
      continue;
    }
    ExpectBoxes(dos, "Vantrel", true);
    Browse("", "Escape");  // cancelled: both boxes empty again
    ExpectBoxes("", "", false);
  }
}

}  // namespace
}  // namespace lumatap::e2e
