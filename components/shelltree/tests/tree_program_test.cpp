// The tree inside the real brisklet.exe under a private display, with a
// temporary installation: the Favorites tree of ChooseFavorites.htm driven
// by real mouse and keys up to a stored setting, and the two trees of
// ChooseOwnProg.htm lying on top of each other.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "brisklet_test.h"
#include "private_desktop.h"
#include "process.h"
#include "programs.h"
#include "temp_dir.h"
#include "wait.h"
#include "webdriver.h"
#include "x_input.h"
#include "x_windows.h"

namespace {

namespace fs = std::filesystem;
namespace t = lumatap::test;

struct Origin {
  int x = 0, y = 0;
};

// What the lower frame shows: the page's file name once loaded ("" before),
// its height, and its content's height measured as the window's fit
// measures it.
constexpr const char* kPageState =
    "(function (b) { var m = 0; if (b) Array.prototype.forEach.call(b.getElementsByTagName('*'), function (e) { "
    "var t = 0; for (var x = e; x && x != b; x = x.offsetParent) t += x.offsetTop | 0; "
    "m = Math.max(m, t + (e.offsetHeight | 0)); }); "
    "if (b) m += Math.round(parseFloat(getComputedStyle(b).marginBottom) || 0) + 4; "
    "return (document.readyState == 'complete' ? location.pathname.replace(/^.*\\//, '') : '') + ' ' + "
    "innerHeight + ' ' + m; })(document.body)";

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
    // Started by the driver, which only reads the pages here: what they
    // show tells when a click has been taken. The clicks and keys are the
    // display's own.
    install_.use_in_this_process();
    ::setenv("LUMATAP_MESSAGEBOX_LOG", messagebox_log().c_str(), 1);
    driver_ = std::make_unique<lumatap::e2e::WebDriver>((dir_ / "driver.log").string());
    std::string error;
    ASSERT_TRUE(driver_->new_session(t::built_program("brisklet.exe").string(), error)) << error << Logs();
    std::vector<int> found = t::find_processes("brisklet.exe", install_.prefix_entry());
    ASSERT_EQ(found.size(), 1u) << Logs();
    brisklet_ = found.front();
    ASSERT_TRUE(t::wait_until("the lower frame", [&] { return driver_->frame(1); })) << driver_->last_answer();
    // The shell presses the initial button once both frames have loaded.
    ASSERT_TRUE(Shows("the initial button pressed", "top.buttonPanel.fLoaded && top.buttonPanel.lastclickedbutton != null"));
  }
  void TearDown() override {
    if (brisklet_ > 0 && t::alive(brisklet_)) t::kill_process(brisklet_);
    driver_.reset();
    BriskletTest::TearDown();
  }

  // Waits until expression, in the lower frame, is true.
  ::testing::AssertionResult Shows(const std::string& what, const std::string& expression) {
    return t::wait_until(what, [&] { return driver_->js(expression) == "true"; });
  }
  // Waits until the lower frame shows page fitted and the window is where
  // the fit puts it, centred on the screen; the window's corner.
  Origin Fitted(const std::string& page) {
    Origin o;
    std::string state;
    t::Geometry g;
    EXPECT_TRUE(t::wait_until(page + " fitted and its window centred", [&] {
      state = driver_->js(kPageState);
      char shown[64] = "";
      int height = 0, content = 0;
      if (std::sscanf(state.c_str(), "%63s %d %d", shown, &height, &content) != 3 || shown != page ||
          std::abs(height - content) > 1)
        return false;
      g = t::geometry(t::brisklet_window(brisklet_));
      o = {g.x, g.y};
      return g.height > 0 && std::abs(2 * g.x + g.width - t::kScreenWidth) <= 2 &&
             std::abs(2 * g.y + g.height - t::kScreenHeight) <= 2;
    })) << "page, its height and its content's: " << state << "; window " << g.x << "," << g.y << " " << g.width
        << "x" << g.height << Logs();
    return o;
  }
  // A real click at a point of the window (caption included) on page.
  void Click(const std::string& page, int x, int y) {
    Origin o = Fitted(page);
    t::click_at(o.x + x, o.y + y, 1);
  }
  std::string Lower(const std::string& expression) { return driver_->js(expression); }
  // From the first page to the Favorites page with the merged tree listed.
  void OpenTheMergedFavourites();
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
  std::unique_ptr<lumatap::e2e::WebDriver> driver_;
  int brisklet_ = -1;
};

// Script for the lower frame: the value of a box, the rows of a tree.
std::string Value(const std::string& id) { return "document.getElementById('" + id + "').value"; }
std::string Rows(const std::string& tree) {
  return "Array.prototype.map.call(document.querySelectorAll('#" + tree +
         " [role=treeitem]'), function (r) { return r.textContent; }).join('|')";
}
std::string Is(const std::string& expression, const std::string& text) {
  return expression + " == " + lumatap::e2e::json_quote(text);
}

constexpr const char* kButtons = "HKCU\\Software\\Ketrel\\Ketrel Lumatap Button Support\\Buttons\\";

// Points of the window (caption included) at 486 px wide, found on the pages' layouts.
constexpr int kLaunchWebsite[] = {141, 386}, kLaunchProgram[] = {344, 386};
constexpr int kSecondChoice[] = {23, 265}, kNext[] = {242, 346};
constexpr const char* kFavorites = "NamespaceTreeView";

void TreeInBrisklet::OpenTheMergedFavourites() {
  // Rocket is the desktop's first button: Launch a new website…, Favorites, Next.
  Click("Selection.htm", kLaunchWebsite[0], kLaunchWebsite[1]);
  Click("ChooseNewSite.htm", kSecondChoice[0], kSecondChoice[1]);
  ASSERT_TRUE(Shows("Favorites chosen", "document.getElementById('btnFav').checked"));
  Click("ChooseNewSite.htm", kNext[0], kNext[1]);
  // Top level: the merged News folder, then the user's and the shared favourites in name order.
  ASSERT_TRUE(Shows("the merged favourites listed",
                    Is(Rows(kFavorites), "News|Debian|OpenStreetMap|Project Gutenberg|Wikipedia")))
      << Lower(Rows(kFavorites));
}

TEST_F(TreeInBrisklet, AFavouriteFromTheMergedTreeIsStored) {
  ASSERT_NO_FATAL_FAILURE(OpenTheMergedFavourites());
  Fitted("ChooseFavorites.htm");
  Screenshot("shelltree-favorites.png");
  // Rows are 18 px from the tree's top (y 248 in the window); the fifth is Wikipedia.
  Click("ChooseFavorites.htm", 105, 248 + 4 * 18);
  // The name box has the favourite's name, OK is enabled: OK stores it.
  ASSERT_TRUE(Shows("Wikipedia chosen and OK enabled",
                    Is(Value("txtNameBox"), "Wikipedia") + " && !document.getElementById('btnNext').disabled"))
      << Lower(Value("txtNameBox"));
  Screenshot("shelltree-favorites-selected.png");
  Click("ChooseFavorites.htm", 242, 458);
  // Stored before the next page comes.
  Fitted("ConfigAgain.htm");
  Screenshot("shelltree-favorites-stored.png");
  EXPECT_EQ(Query(std::string(kButtons) + "501", "Title"), "Wikipedia") << Logs();
  EXPECT_EQ(Query(std::string(kButtons) + "501", "Path"), UserFolder("Favorites\\Wikipedia.url"));
}

TEST_F(TreeInBrisklet, KeysOpenTheMergedFolderAndMoveTheSelection) {
  ASSERT_NO_FATAL_FAILURE(OpenTheMergedFavourites());
  // A click on the folder (no box filled but the name), Right opens it, Down
  // walks into it.
  Click("ChooseFavorites.htm", 105, 248);
  ASSERT_TRUE(Shows("the folder chosen", Is(Value("txtNameBox"), "News"))) << Lower(Value("txtNameBox"));
  t::press_keys({"Right"});
  ASSERT_TRUE(Shows("the folder open", Is(Rows(kFavorites), "News|BBC News|The Weather Channel|Debian|"
                                                             "OpenStreetMap|Project Gutenberg|Wikipedia")))
      << Lower(Rows(kFavorites));
  for (const char* name : {"BBC News", "The Weather Channel"}) {
    t::press_keys({"Down"});
    ASSERT_TRUE(Shows(std::string(name) + " chosen", Is(Value("txtNameBox"), name))) << Lower(Value("txtNameBox"));
  }
  Screenshot("shelltree-favorites-keys.png");
  Click("ChooseFavorites.htm", 242, 458);
  // Stored before the next page comes.
  Fitted("ConfigAgain.htm");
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
  // People: programs by the built-in pages. Launch a new program…, Choose your own, Next.
  const std::string first = Lower("top.buttonPanel.lastclickedbutton.id");
  Click("Selection.htm", 119, 114);
  ASSERT_TRUE(Shows("another button pressed", "top.buttonPanel.lastclickedbutton.id != " + lumatap::e2e::json_quote(first)));
  Click("Selection.htm", kLaunchProgram[0], kLaunchProgram[1]);
  Click("ChooseNewProg.htm", kSecondChoice[0], kSecondChoice[1]);
  ASSERT_TRUE(Shows("Choose your own chosen", "document.getElementById('btnOwn').checked"));
  Click("ChooseNewProg.htm", kNext[0], kNext[1] - 18);
  ASSERT_TRUE(Shows("the programs listed", "document.querySelectorAll('#progTreeView [role=treeitem]').length >= 2"))
      << Lower(Rows("progTreeView"));
  Fitted("ChooseOwnProg.htm");
  Screenshot("shelltree-ownprog-programs.png");
  // Rows from y 263 of the window: Programs has Accessories, then the shared shortcut.
  Click("ChooseOwnProg.htm", 115, 263 + 18);
  ASSERT_TRUE(Shows("the shortcut chosen", "document.getElementById('txtNameBox').value != ''"));
  Screenshot("shelltree-ownprog-program-chosen.png");
  // Documents to the front: its first row is the letter, where Programs has a folder
  // (which would empty the boxes and disable OK).
  Click("ChooseOwnProg.htm", 251, 235);
  ASSERT_TRUE(Shows("Documents in front", "document.getElementById('docTreeView').style.zIndex == '200'"));
  ASSERT_TRUE(Shows("the letter listed", Is(Rows("docTreeView") + ".split('|')[0]", "Letter.txt")))
      << Lower(Rows("docTreeView"));
  Screenshot("shelltree-ownprog-documents.png");
  Click("ChooseOwnProg.htm", 115, 263);
  ASSERT_TRUE(Shows("the letter chosen", Is(Value("txtNameBox"), "Letter.txt"))) << Lower(Value("txtNameBox"));
  Screenshot("shelltree-ownprog-document-chosen.png");
  // Back to Programs: the boxes keep the letter, and OK stores it.
  Click("ChooseOwnProg.htm", 34, 235);
  ASSERT_TRUE(Shows("Programs in front", "document.getElementById('progTreeView').style.zIndex == '200'"));
  Screenshot("shelltree-ownprog-back-to-programs.png");
  Click("ChooseOwnProg.htm", 294, 453);
  // Stored before the next page comes.
  Fitted("ConfigAgain.htm");
  Screenshot("shelltree-ownprog-stored.png");
  EXPECT_EQ(Query(std::string(kButtons) + "205", "Title"), "Letter.txt") << Logs();
  EXPECT_EQ(Query(std::string(kButtons) + "205", "Path"), UserFolder("Documents\\Letter.txt"));
}

}  // namespace
