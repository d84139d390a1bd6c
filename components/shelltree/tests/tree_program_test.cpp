// The tree inside the real brisklet.exe under a private display, with a
// temporary installation: the Favorites tree of ChooseFavorites.htm driven
// by real mouse and keys up to a stored setting, and the two trees of
// ChooseOwnProg.htm lying on top of each other.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "brisklet_test.h"
#include "private_desktop.h"
#include "process.h"
#include "programs.h"
#include "temp_dir.h"
#include "wait.h"
#include "x_input.h"
#include "x_windows.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace t = lumatap::test;

struct Origin {
  int x = 0, y = 0, height = 0;
  bool operator==(const Origin&) const = default;
};

class TreeInBrisklet : public t::BriskletTest {
 protected:
  void SetUp() override {
    // A desktop with one accessory and no browser, so the trees hold only what is made here.
    lumatap::test::PrivateDesktop desktop(dir_ / "desktop");
    desktop.add_application("notes.desktop", "Name=Notes\nExec=/bin/true\nCategories=Utility;\n");
    desktop.add_directory("Utility.directory", "Name=Accessories\n");
    desktop.apply();
    // The programs' sockets and the web process's bus proxy live here; short,
    // as socket paths have a length limit.
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    BriskletTest::SetUp();
    if (HasFatalFailure()) return;
    // Favourites of the user's and the shared folders; News is in the user's.
    fs::path c = prefix_ / "drive_c";
    fs::path mine = c / "users" / UserName() / "Favorites", shared = c / "users/Public/Favorites";
    for (const auto& [file, url] : std::initializer_list<std::pair<fs::path, const char*>>{
             {mine / "Wikipedia.url", "https://www.wikipedia.org/"},
             {mine / "Debian.url", "https://www.debian.org/"},
             {mine / "News/BBC News.url", "https://www.bbc.com/news"},
             {mine / "News/The Weather Channel.url", "https://weather.com/"},
             {shared / "OpenStreetMap.url", "https://www.openstreetmap.org/"},
             {shared / "Project Gutenberg.url", "https://www.gutenberg.org/"}}) {
      fs::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary) << "[InternetShortcut]\r\nURL=" << url << "\r\n";
    }
    brisklet_ = StartBrisklet();
  }

  // The main window's corner once its size has settled after the page's fit.
  Origin Settled() const {
    Origin last;
    int same = 0;
    EXPECT_TRUE(t::wait_until("the window's size unchanged over a second", [&] {
      t::Geometry g = t::geometry(t::brisklet_window(brisklet_.pid()));
      Origin o{g.x, g.y, g.height};
      same = o.height > 0 && o == last ? same + 1 : 0;
      last = o;
      if (same >= 3) return true;
      std::this_thread::sleep_for(300ms);
      return false;
    }));
    return last;
  }
  // A click at a point of the settled window (caption included), then time
  // to react: the pages have no driver here to say when they have.
  void Click(int x, int y, bool twice = false) {
    Origin o = Settled();
    t::click_at(o.x + x, o.y + y, twice ? 2 : 1);
    std::this_thread::sleep_for(1200ms);
  }
  void Key(const std::string& keys) {
    std::istringstream names(keys);
    for (std::string key; names >> key;) {
      t::press_keys({key});
      std::this_thread::sleep_for(120ms);
    }
    std::this_thread::sleep_for(800ms);
  }
  std::string Query(const std::string& key, const std::string& value) const {
    return install_.string_value(key, value);
  }
  static std::string UserName() {
    const char* user = std::getenv("USER");
    if (user && *user) return user;
    std::string name = t::run({"id", "-un"}).out;
    return name.substr(0, name.find('\n'));
  }
  std::string UserFolder(const std::string& rel) const { return "C:\\users\\" + UserName() + "\\" + rel; }
  const fs::path dir_ = install_.dir(), prefix_ = install_.prefix();
  t::TempDir runtime_{"rt"};
  t::Process brisklet_;
};

constexpr const char* kButtons = "HKCU\\Software\\Ketrel\\Ketrel Lumatap Button Support\\Buttons\\";

// Points of the window (caption included) at 486 px wide, found on the pages' layouts.
constexpr int kLaunchWebsite[] = {141, 386}, kLaunchProgram[] = {344, 386};
constexpr int kSecondChoice[] = {23, 265}, kNext[] = {242, 346};

TEST_F(TreeInBrisklet, AFavouriteFromTheMergedTreeIsStored) {
  Settled();
  std::this_thread::sleep_for(1s);
  // Rocket is the desktop's first button: Launch a new website…, Favorites, Next.
  Click(kLaunchWebsite[0], kLaunchWebsite[1]);
  Click(kSecondChoice[0], kSecondChoice[1]);
  Click(kNext[0], kNext[1]);
  Screenshot("shelltree-favorites.png");
  // Top level: the merged News folder, then the user's and the shared favourites in name order.
  // Rows are 18 px from the tree's top (y 248 in the window); the fifth is Wikipedia.
  Click(105, 248 + 4 * 18);
  Screenshot("shelltree-favorites-selected.png");
  // The name box has the favourite's name, OK is enabled: OK stores it.
  Click(242, 458);
  Screenshot("shelltree-favorites-stored.png");
  EXPECT_EQ(Query(std::string(kButtons) + "501", "Title"), "Wikipedia") << Logs();
  EXPECT_EQ(Query(std::string(kButtons) + "501", "Path"), UserFolder("Favorites\\Wikipedia.url"));
}

TEST_F(TreeInBrisklet, KeysOpenTheMergedFolderAndMoveTheSelection) {
  Settled();
  std::this_thread::sleep_for(1s);
  Click(kLaunchWebsite[0], kLaunchWebsite[1]);
  Click(kSecondChoice[0], kSecondChoice[1]);
  Click(kNext[0], kNext[1]);
  // A click on the folder (no box filled but the name), Right opens it, Down
  // walks into it.
  Click(105, 248);
  Key("Right Down Down");
  Screenshot("shelltree-favorites-keys.png");
  Click(242, 458);
  EXPECT_EQ(Query(std::string(kButtons) + "501", "Title"), "The Weather Channel");
  EXPECT_EQ(Query(std::string(kButtons) + "501", "Path"),
            UserFolder("Favorites\\News\\The Weather Channel.url"));
}

TEST_F(TreeInBrisklet, OnlyTheFrontTreeOfOwnProgramIsSeenAndUsed) {
  const char* user = std::getenv("USER");
  fs::path docs = prefix_ / "drive_c/users" / (user ? user : "") / "Documents";
  if (!user || !fs::exists(docs.parent_path())) {
    for (auto& e : fs::directory_iterator(prefix_ / "drive_c/users"))
      if (e.path().filename() != "Public") docs = e.path() / "Documents";
  }
  fs::create_directories(docs);
  std::ofstream(docs / "Letter.txt") << "Dear reader\n";
  Settled();
  std::this_thread::sleep_for(1s);
  // People: programs by the built-in pages. Launch a new program…, Choose your own, Next.
  Click(119, 114);
  Click(kLaunchProgram[0], kLaunchProgram[1]);
  Click(kSecondChoice[0], kSecondChoice[1]);
  Click(kNext[0], kNext[1] - 18);
  Screenshot("shelltree-ownprog-programs.png");
  // Rows from y 263 of the window: Programs has Accessories, then the shared shortcut.
  Click(115, 263 + 18);
  Screenshot("shelltree-ownprog-program-chosen.png");
  // Documents to the front: its first row is the letter, where Programs has a folder
  // (which would empty the boxes and disable OK).
  Click(251, 235);
  Screenshot("shelltree-ownprog-documents.png");
  Click(115, 263);
  Screenshot("shelltree-ownprog-document-chosen.png");
  // Back to Programs: the boxes keep the letter, and OK stores it.
  Click(34, 235);
  Screenshot("shelltree-ownprog-back-to-programs.png");
  Click(294, 453);
  Screenshot("shelltree-ownprog-stored.png");
  EXPECT_EQ(Query(std::string(kButtons) + "205", "Title"), "Letter.txt") << Logs();
  EXPECT_EQ(Query(std::string(kButtons) + "205", "Path"), UserFolder("Documents\\Letter.txt"));
}

}  // namespace
