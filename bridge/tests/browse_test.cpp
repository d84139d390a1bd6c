// browse and CFileDialog under a private X display, driving the real file
// chooser with X input: a path typed into it and Enter, or Escape.
#include "Browse.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "afx/afxwin.h"
#include "afx/filedialog.h"
#include "files/files.h"
#include "files/paths.h"
#include "files/shell_folders.h"
#include "prefix_fixture.h"
#include "shell/beep.h"
#include "shell/shelllink_format.h"
#include "text/locale.h"
#include "wait.h"
#include "windows/window.h"
#include "x_input.h"
#include "xvfb_display.h"

namespace {

namespace fs = std::filesystem;

lumatap::test::XvfbDisplay* display = nullptr;

class BrowseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display = new lumatap::test::XvfbDisplay(); }
  static void TearDownTestSuite() {
    delete display;
    display = nullptr;
  }
  void SetUp() override {
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    lumatap::reload_locale();
    log = prefix.dir() + "/dialog.log";
    ::setenv("LUMATAP_FILEDIALOG_LOG", log.c_str(), 1);
    user = prefix.drive_c() + "/users/" + lumatap::user_name();
    prefix.install_recorder("users/" + lumatap::user_name() + "/Desktop/app.exe");
    prefix.write_file("users/" + lumatap::user_name() + "/Documents/letter.doc", "letter");
  }
  void TearDown() override { ::unsetenv("LUMATAP_FILEDIALOG_LOG"); }

  std::vector<std::string> log_lines() {
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Waits for the dialog to be shown, then answers it with a typed path and
  // Return, or with Escape.
  std::thread drive(std::string keys_or_path, bool escape, std::string shot = "") {
    return std::thread([this, keys_or_path, escape, shot] {
      EXPECT_TRUE(lumatap::test::wait_until("the file dialog logged", [&] { return !log_lines().empty(); }));
      if (!shot.empty()) display->screenshot(lumatap::test::artifacts_dir() + "/" + shot);
      EXPECT_TRUE(lumatap::test::answer_top_window(escape ? "" : keys_or_path, escape ? "Escape" : "Return"));
    });
  }

  std::string browse(const char* kind, const std::string& type, bool escape = false, std::string shot = "") {
    std::thread driver = drive(type, escape, shot);
    std::string result = BrowseForFile(kind).str();
    driver.join();
    return result;
  }

  bridge_test::TempPrefix prefix;
  std::string log;
  std::string user;
};

TEST_F(BrowseTest, ProgramOpensOnTheDesktopShowingPrograms) {
  std::string chosen = browse("program", user + "/Desktop/app.exe", false, "bridge_browse_program.png");
  std::string desktop_dos = "C:\\users\\" + lumatap::user_name() + "\\Desktop";
  EXPECT_EQ(chosen, desktop_dos + "\\app.exe");
  auto lines = log_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "open title=\"Pick a program\" folder=\"" + desktop_dos + "\" unix=\"" + user +
                "/Desktop\" pattern=\"*.exe\" filters=\"Programs=*.exe;Documents=*.doc;All Files=*.*\" "
                "selected=1 defext=\"exe\" flags=0x88180C owner_enabled=-");
}

TEST_F(BrowseTest, DocumentOffersOnlyAllFilesInDocuments) {
  std::string chosen = browse("document", user + "/Documents/letter.doc");
  std::string docs_dos = "C:\\users\\" + lumatap::user_name() + "\\Documents";
  EXPECT_EQ(chosen, docs_dos + "\\letter.doc");
  auto lines = log_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "open title=\"Pick a program\" folder=\"" + docs_dos + "\" unix=\"" + user +
                          "/Documents\" pattern=\"*.*\" filters=\"All Files=*.*\" selected=1 defext=\"\" "
                          "flags=0x88180C owner_enabled=-");
}

TEST_F(BrowseTest, OtherKindsUseTheDialogsDefaultsAndCancelGivesEmptyText) {
  for (const char* kind : {"Program", ""}) {
    fs::remove(log);
    EXPECT_EQ(browse(kind, "", /*escape=*/true), "") << kind;
    auto lines = log_lines();
    ASSERT_EQ(lines.size(), 1u) << kind;
    EXPECT_NE(lines[0].find(" folder=\"\" "), std::string::npos) << lines[0];
    EXPECT_NE(
        lines[0].find(" pattern=\"\" filters=\"Programs=*.exe;Documents=*.doc;All Files=*.*\" selected=1 "
                      "defext=\"exe\""),
        std::string::npos)
        << lines[0];
  }
}

TEST_F(BrowseTest, ShortcutsYieldTheirTarget) {
  lumatap::ShellLinkData link;
  link.target = "C:\\users\\" + lumatap::user_name() + "\\Desktop\\app.exe";
  std::string lnk_dos = "C:\\users\\" + lumatap::user_name() + "\\Desktop\\My App.lnk";
  ASSERT_EQ(lumatap::save_shell_link(lnk_dos, link), 0u);
  // The link is chosen through "All Files" in the name box.
  EXPECT_EQ(browse("program", user + "/Desktop/My App.lnk"), link.target);
}

LRESULT main_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(hwnd, msg, wp, lp); }

TEST_F(BrowseTest, OwnerIsDisabledWhileTheDialogIsOpen) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = main_proc;
  wc.lpszClassName = "BridgeBrowseMain";
  RegisterClassA(&wc);
  HWND main = CreateWindowExA(0, "BridgeBrowseMain", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300,
                              200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(main, nullptr);
  CFileDialog dialog(TRUE, "exe", nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, "Programs|*.exe||");
  dialog.m_ofn.hwndOwner = main;
  dialog.m_ofn.lpstrTitle = "Owned";
  std::thread driver = drive("", /*escape=*/true);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  driver.join();
  EXPECT_EQ(dialog.GetPathName(), "");
  auto lines = log_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("owner_enabled=0"), std::string::npos) << lines[0];
  EXPECT_TRUE(IsWindowEnabled(main));
  DestroyWindow(main);
}

TEST_F(BrowseTest, MissingSpecialFolderFallsBackToTheWindowsDirectory) {
  fs::remove_all(user + "/Desktop");
  EXPECT_EQ(browse("program", "", /*escape=*/true), "");
  auto lines = log_lines();
  ASSERT_EQ(lines.size(), 1u);
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  EXPECT_NE(lines[0].find(std::string(" folder=\"") + windows + "\" "), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(" pattern=\"*.exe\" "), std::string::npos) << lines[0];
  EXPECT_FALSE(fs::exists(user + "/Desktop"));  // asked for without being created
}

// browse names no parent: the dialog's owner is the application's main window.
class BrowseApp : public CWinApp {};

TEST_F(BrowseTest, BrowseDisablesTheMainWindowWhileOpen) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = main_proc;
  wc.lpszClassName = "BridgeBrowseApp";
  RegisterClassA(&wc);
  HWND main = CreateWindowExA(0, "BridgeBrowseApp", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300,
                              200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(main, nullptr);
  BrowseApp app;
  CWnd wnd;
  wnd.Attach(main);
  app.m_pMainWnd = &wnd;
  EXPECT_EQ(browse("document", "", /*escape=*/true), "");
  auto lines = log_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("owner_enabled=0"), std::string::npos) << lines[0];
  EXPECT_TRUE(IsWindowEnabled(main));
  app.m_pMainWnd = nullptr;
  wnd.Detach();
  DestroyWindow(main);
}

TEST_F(BrowseTest, MessageBeepIsAcceptedByAnOpenDisplay) {
  // A window of the program opens the display, as the dialog has before any page beeps.
  WNDCLASSA wc{};
  wc.lpfnWndProc = main_proc;
  wc.lpszClassName = "BridgeBeepProbe";
  RegisterClassA(&wc);
  HWND probe = CreateWindowExA(0, "BridgeBeepProbe", "Probe", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(probe, nullptr);
  EXPECT_TRUE(MessageBeep(MB_ICONWARNING));
  DestroyWindow(probe);
}

}  // namespace
