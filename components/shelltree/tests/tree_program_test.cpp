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

#include "private_desktop.h"
#include "xvfb_display.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

lumatap::test::XvfbDisplay& display() {
  static lumatap::test::XvfbDisplay d(1024, 768);
  return d;
}

std::string Capture(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Origin {
  int x = 0, y = 0, height = 0;
  bool operator==(const Origin&) const = default;
};

class TreeInBrisklet : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* build = std::getenv("LUMATAP_BINARY_DIR");
    const char* source = std::getenv("LUMATAP_SOURCE_DIR");
    ASSERT_TRUE(build && source);
    build_ = build;
    display();
    dir_ = fs::temp_directory_path() / ("shelltree-e2e-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    prefix_ = dir_ / "prefix";
    // A desktop with one accessory and no browser, so the trees hold only what is made here.
    lumatap::test::PrivateDesktop desktop(dir_ / "desktop");
    desktop.add_application("notes.desktop", "Name=Notes\nExec=/bin/true\nCategories=Utility;\n");
    desktop.add_directory("Utility.directory", "Name=Accessories\n");
    desktop.apply();
    // The programs' sockets and the web process's bus proxy live here; short,
    // as socket paths have a length limit.
    std::string runtime = (fs::temp_directory_path() / "rt-XXXXXX").string();
    ASSERT_NE(::mkdtemp(runtime.data()), nullptr);
    runtime_ = runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    std::string setup = "LUMATAP_PREFIX='" + prefix_.string() +
                        "' LUMATAP_SETUP_PRIVATE_HOME=1 LUMATAP_BUILD_DIR='" + build_.string() + "' '" +
                        source + "/tools/setup-prefix' >'" + (dir_ / "setup.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(setup.c_str()), 0) << ReadFile(dir_ / "setup.log");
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
    std::string cmd = "cd '" + dir_.string() + "' && env DISPLAY=" + display().name() + " LUMATAP_PREFIX='" +
                      prefix_.string() + "' '" + (build_ / "bin/brisklet.exe").string() + "' >'" +
                      (dir_ / "brisklet.log").string() + "' 2>&1 & echo $!";
    pid_ = Capture(cmd);
    while (!pid_.empty() && (pid_.back() == '\n' || pid_.back() == ' ')) pid_.pop_back();
    ASSERT_FALSE(pid_.empty());
  }
  void TearDown() override {
    if (!pid_.empty()) std::system(("kill " + pid_ + " 2>/dev/null").c_str());
    std::this_thread::sleep_for(300ms);
    std::error_code ec;
    fs::remove_all(dir_, ec);
    if (!runtime_.empty()) fs::remove_all(runtime_, ec);
  }

  std::string X(const std::string& args) const {
    return Capture("DISPLAY=" + display().name() + " xdotool " + args + " 2>/dev/null");
  }
  // The main window's corner once its size has settled after the page's fit.
  Origin Settled() const {
    Origin last;
    int same = 0;
    for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
      std::string out = X("search --name 'Ketrel Lumatap Button Settings' getwindowgeometry --shell");
      Origin o;
      std::istringstream lines(out);
      std::string line;
      while (std::getline(lines, line)) {
        if (line.rfind("X=", 0) == 0) o.x = std::stoi(line.substr(2));
        if (line.rfind("Y=", 0) == 0) o.y = std::stoi(line.substr(2));
        if (line.rfind("HEIGHT=", 0) == 0) o.height = std::stoi(line.substr(7));
      }
      same = o.height > 0 && o == last ? same + 1 : 0;
      last = o;
      if (same >= 3) break;
      std::this_thread::sleep_for(300ms);
    }
    return last;
  }
  // A click at a point of the settled window (caption included), then time to react.
  void Click(int x, int y, bool twice = false) {
    Origin o = Settled();
    X("mousemove " + std::to_string(o.x + x) + " " + std::to_string(o.y + y) + " click " +
      (twice ? "--repeat 2 --delay 80 " : "") + "1");
    std::this_thread::sleep_for(1200ms);
  }
  void Key(const std::string& keys) {
    X("key --delay 120 " + keys);
    std::this_thread::sleep_for(800ms);
  }
  void Shot(const std::string& name) {
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(display().screenshot((fs::path(lumatap::test::artifacts_dir()) / name).string()));
  }
  std::string Query(const std::string& key, const std::string& value) const {
    std::string out = Capture("LUMATAP_PREFIX='" + prefix_.string() + "' '" + (build_ / "bin/reg").string() +
                              "' query '" + key + "' /v " + value + " 2>/dev/null");
    // "    NAME    REG_SZ    DATA"
    auto at = out.find("REG_SZ");
    if (at == std::string::npos) return "";
    std::string data = out.substr(at + 6);
    data.erase(0, data.find_first_not_of(' '));
    while (!data.empty() && (data.back() == '\n' || data.back() == '\r')) data.pop_back();
    return data;
  }
  static std::string UserName() {
    const char* user = std::getenv("USER");
    return user ? user : Capture("id -un").substr(0, Capture("id -un").size() - 1);
  }
  std::string UserFolder(const std::string& rel) const { return "C:\\users\\" + UserName() + "\\" + rel; }

  fs::path build_, dir_, prefix_, runtime_;
  std::string pid_;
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
  Shot("shelltree-favorites.png");
  // Top level: the merged News folder, then the user's and the shared favourites in name order.
  // Rows are 18 px from the tree's top (y 248 in the window); the fifth is Wikipedia.
  Click(105, 248 + 4 * 18);
  Shot("shelltree-favorites-selected.png");
  // The name box has the favourite's name, OK is enabled: OK stores it.
  Click(242, 458);
  Shot("shelltree-favorites-stored.png");
  EXPECT_EQ(Query(std::string(kButtons) + "501", "Title"), "Wikipedia") << ReadFile(dir_ / "brisklet.log");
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
  Shot("shelltree-favorites-keys.png");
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
  Shot("shelltree-ownprog-programs.png");
  // Rows from y 263 of the window: Programs has Accessories, then the shared shortcut.
  Click(115, 263 + 18);
  Shot("shelltree-ownprog-program-chosen.png");
  // Documents to the front: its first row is the letter, where Programs has a folder
  // (which would empty the boxes and disable OK).
  Click(251, 235);
  Shot("shelltree-ownprog-documents.png");
  Click(115, 263);
  Shot("shelltree-ownprog-document-chosen.png");
  // Back to Programs: the boxes keep the letter, and OK stores it.
  Click(34, 235);
  Shot("shelltree-ownprog-back-to-programs.png");
  Click(294, 453);
  Shot("shelltree-ownprog-stored.png");
  EXPECT_EQ(Query(std::string(kButtons) + "205", "Title"), "Letter.txt") << ReadFile(dir_ / "brisklet.log");
  EXPECT_EQ(Query(std::string(kButtons) + "205", "Path"), UserFolder("Documents\\Letter.txt"));
}

}  // namespace
