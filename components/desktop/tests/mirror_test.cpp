// lumatap-mirror on an installation made by the setup, against a desktop and
// browser profiles made here: a temporary HOME, XDG folders and locale.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "files/paths.h"
#include "files/shell_folders.h"
#include "installation.h"
#include "process.h"
#include "shell/shell_execute.h"
#include "shell/shelllink_format.h"
#include "temp_dir.h"
#include "wait.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using lumatap::test::read_file;

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class Mirror : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = dir_ / "home";
    sys_ = dir_ / "share";
    bin_ = dir_ / "bin";
    prefix_ = installation_.prefix();
    fs::create_directories(home_);
    fs::create_directories(sys_ / "applications");
    fs::create_directories(bin_);
    const char* build = std::getenv("LUMATAP_BINARY_DIR");
    ASSERT_TRUE(build);
    build_ = build;
    recorder_ = bin_ / "recorder";
    fs::copy_file(build_ / "bin/lumatap_shell_execute_recorder", recorder_);
    fs::copy_file(build_ / "bin/lumatap_shell_execute_recorder", bin_ / "webbrowse");
    for (const char* name :
         {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "LANG", "LC_ALL",
          "LC_MESSAGES", "XDG_CURRENT_DESKTOP", "PATH", "LUMATAP_PREFIX"}) {
      const char* v = std::getenv(name);
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    ::setenv("HOME", home_.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::setenv("XDG_DATA_DIRS", sys_.c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (dir_ / "etc").c_str(), 1);
    ::setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
    ::setenv("LANG", "de_DE.UTF-8", 1);
    ::setenv("PATH", (bin_.string() + ":/usr/bin:/bin").c_str(), 1);
    ::setenv("LUMATAP_PREFIX", prefix_.c_str(), 1);
    ::setenv("LUMATAP_RECORDER_OUT", (dir_ / "recorder.out").c_str(), 1);
    user_programs_ =
        prefix_ / "drive_c/users" / user() / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs";
    common_programs_ = prefix_ / "drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs";
    favorites_ = prefix_ / "drive_c/users" / user() / "Favorites";
    list_ = prefix_ / "drive_c/Program Files/Ketrel/Lumatap Button Support/recommended.txt";
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    ::unsetenv("LUMATAP_RECORDER_OUT");
    if (HasFailure()) installation_.keep();
  }
  // A path outside the installation, as drive Z: shows it.
  static std::string Dos(const fs::path& p) {
    std::string out = "Z:" + p.string();
    for (char& c : out)
      if (c == '/') c = '\\';
    return out;
  }
  static std::string user() { return lumatap::user_name(); }

  void App(const fs::path& file, const std::string& body) {
    write(file, "[Desktop Entry]\nType=Application\n" + body);
  }
  // A desktop with entries of every kind the menu shows or leaves out.
  void Desktop() {
    fs::path a = sys_ / "applications";
    const std::string rec = recorder_.string();
    App(a / "org.example.Editor.desktop",
        "Name=Text Editor\nName[de]=Texteditor\nComment[de]=Texte bearbeiten\nExec=" + rec +
            " --new-window %F --title=%c\nIcon=" + (sys_ / "icons/editor.png").string() +
            "\nCategories=GTK;Utility;TextEditor;\nMimeType=text/plain;\nPath=/tmp\n");
    App(a / "web.desktop",
        "Name=Web\nName[de]=Netz\nExec=webbrowse %u\nCategories=Network;WebBrowser;\n"
        "MimeType=x-scheme-handler/https;text/html;\n");
    App(a / "mail.desktop", "Name=Mail\nExec=" + rec +
                                " --compose %U\nCategories=Office;Email;\n"
                                "MimeType=x-scheme-handler/mailto;\n");
    App(a / "kde/viewer.desktop", "Name=Viewer\nExec=" + rec + " \"two words\" %%\nCategories=Graphics;\n");
    App(a / "plain.desktop", "Name=Plain\nExec=" + rec + "\n");
    App(a / "shadowed.desktop", "Name=System copy\nExec=" + rec + "\nCategories=Game;\n");
    App(home_ / ".local/share/applications/shadowed.desktop",
        "Name=Mine\nExec=" + rec + " --own\nCategories=Game;\n");
    App(a / "hidden.desktop", "Name=Hidden\nExec=" + rec + "\nHidden=true\n");
    // Deleted by the user: a hidden entry of the same ID hides the system's.
    App(a / "deleted.desktop", "Name=Deleted\nExec=" + rec + "\nCategories=Office;\n");
    App(home_ / ".local/share/applications/deleted.desktop", "Name=Deleted\nExec=" + rec + "\nHidden=true\n");
    App(a / "nodisplay.desktop", "Name=NoDisplay\nExec=" + rec + "\nNoDisplay=true\n");
    App(a / "terminal.desktop", "Name=Top\nExec=" + rec + "\nTerminal=true\nCategories=System;\n");
    App(a / "kde-only.desktop", "Name=KDE only\nExec=" + rec + "\nOnlyShowIn=KDE;\n");
    App(a / "not-gnome.desktop", "Name=Not GNOME\nExec=" + rec + "\nNotShowIn=GNOME;\n");
    App(a / "missing.desktop", "Name=Missing\nExec=no-such-program-here %U\n");
    App(a / "tryexec.desktop", "Name=Try\nExec=" + rec + "\nTryExec=no-such-program-here\n");
    App(a / "badexec.desktop", "Name=Bad\nExec=" + rec + " %z\n");
    write(a / "link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.org/\n");
    write(sys_ / "icons/editor.png", "png");
    write(sys_ / "desktop-directories/Utility.directory",
          "[Desktop Entry]\nName=Accessories\nName[de]=Zubehör\n");
    write(home_ / ".config/mimeapps.list",
          "[Default "
          "Applications]\nx-scheme-handler/https=gone.desktop;web.desktop;\ntext/"
          "plain=org.example.Editor.desktop\n");
  }
  void MakeInstallation() { ASSERT_TRUE(installation_.setup()); }
  std::string Run() {
    lumatap::test::Output o = lumatap::test::run({LUMATAP_MIRROR, "-v"});
    EXPECT_EQ(o.exit_code, 0) << o.out << o.err;
    return o.out + o.err;
  }
  // Every file below a folder, relative, sorted.
  static std::set<std::string> Files(const fs::path& root) {
    std::set<std::string> out;
    if (!fs::exists(root)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file()) out.insert(fs::relative(e.path(), root).string());
    return out;
  }
  std::string ListPrograms() {
    std::string out;
    std::istringstream in(read_file(list_));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("app\t", 0) == 0) out += line.substr(4) + "\n";
    return out;
  }
  std::string Record() {
    fs::path out = dir_ / "recorder.out";
    std::string text;
    EXPECT_TRUE(lumatap::test::wait_until("the started program's record in " + out.string(),
                                          [&] { return (text = read_file(out)).find("--\n") != std::string::npos; }));
    fs::remove(out);
    return text;
  }

  lumatap::test::Installation installation_;
  fs::path dir_ = installation_.dir();
  fs::path home_, sys_, bin_, prefix_, build_, recorder_;
  fs::path user_programs_, common_programs_, favorites_, list_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(Mirror, ProgramsFoldersHoldExactlyTheMenusApplications) {
  Desktop();
  MakeInstallation();
  EXPECT_EQ(Files(common_programs_),
            (std::set<std::string>{"Zubehör/Texteditor.lnk", "Internet/Netz.lnk", "Office/Mail.lnk",
                                   "Graphics/Viewer.lnk", "Other/Plain.lnk", "Lumatap Button Support.lnk"}));
  EXPECT_EQ(Files(user_programs_), (std::set<std::string>{"Games/Mine.lnk"}));
  EXPECT_EQ(Files(favorites_), std::set<std::string>{});  // no browser here

  auto link = lumatap::read_shell_link((common_programs_ / "Zubehör/Texteditor.lnk").string());
  ASSERT_TRUE(link);
  EXPECT_EQ(link->target, Dos(recorder_));
  EXPECT_EQ(link->arguments, "--new-window --title=Texteditor");
  EXPECT_EQ(link->working_dir, "Z:\\tmp");
  EXPECT_EQ(link->description, "Texte bearbeiten");
  EXPECT_EQ(link->icon_location, Dos(sys_ / "icons/editor.png"));
}

// A shortcut starts its application as the desktop does: the Exec line's
// arguments, without the file codes, in the entry's working folder.
TEST_F(Mirror, ShortcutsStartTheirApplicationsAsTheDesktopDoes) {
  Desktop();
  MakeInstallation();
  struct Case {
    fs::path link;
    std::string record;
  } cases[] = {
      {common_programs_ / "Zubehör/Texteditor.lnk",
       "cwd=/tmp\nfds=0\nsid=1\narg=--new-window\narg=--title=Texteditor\n--\n"},
      {common_programs_ / "Graphics/Viewer.lnk", "arg=two words\narg=%\n--\n"},
      {common_programs_ / "Internet/Netz.lnk", "sid=1\n--\n"},
      {user_programs_ / "Games/Mine.lnk", "arg=--own\n--\n"},
  };
  for (const Case& c : cases) {
    std::string dos = lumatap::unix_to_dos(c.link.string()).value_or("");
    ASSERT_GT(lumatap::shell_result(ShellExecuteA(nullptr, "open", dos.c_str(), "", nullptr, 1)), 32)
        << c.link;
    std::string record = Record();
    EXPECT_EQ(record.substr(record.size() - std::min(record.size(), c.record.size())), c.record) << c.link;
  }
}

TEST_F(Mirror, KeptInStepWithTheDesktopAndTheUsersOwnShortcutsStay) {
  Desktop();
  MakeInstallation();
  fs::path editor = common_programs_ / "Zubehör/Texteditor.lnk";
  auto written = fs::last_write_time(editor);
  EXPECT_NE(Run().find("0 written, 0 removed"), std::string::npos);
  EXPECT_EQ(fs::last_write_time(editor), written);

  // The user's own shortcuts, a changed one of ours and a name of ours taken by the user.
  write(common_programs_ / "Zubehör/My own.lnk", "mine");
  write(common_programs_ / "Graphics/Viewer.lnk", "changed by the user");
  write(common_programs_ / "Science/Lab.lnk", "the user's");
  fs::path a = sys_ / "applications";
  fs::remove(a / "mail.desktop");
  fs::remove(a / "kde/viewer.desktop");
  App(a / "lab.desktop", "Name=Lab\nExec=" + recorder_.string() + "\nCategories=Science;\n");
  App(a / "calc.desktop",
      "Name=Calc\nName[de]=Rechner\nExec=" + recorder_.string() + "\nCategories=Utility;\n");
  fs::remove(home_ / ".local/share/applications/shadowed.desktop");  // the system's copy shows again
  Run();
  EXPECT_EQ(
      Files(common_programs_),
      (std::set<std::string>{"Zubehör/Texteditor.lnk", "Zubehör/Rechner.lnk", "Zubehör/My own.lnk",
                             "Internet/Netz.lnk", "Graphics/Viewer.lnk", "Other/Plain.lnk", "Science/Lab.lnk",
                             "Games/System copy.lnk", "Lumatap Button Support.lnk"}));
  EXPECT_EQ(Files(user_programs_), std::set<std::string>{});
  EXPECT_FALSE(fs::exists(common_programs_ / "Office"));  // emptied by the removal
  EXPECT_FALSE(fs::exists(user_programs_ / "Games"));
  EXPECT_EQ(read_file(common_programs_ / "Graphics/Viewer.lnk"), "changed by the user");
  EXPECT_EQ(read_file(common_programs_ / "Science/Lab.lnk"), "the user's");
  EXPECT_EQ(fs::last_write_time(editor), written);
  // Neither the user's file nor the one they changed is taken for ours later.
  fs::remove(a / "lab.desktop");
  Run();
  EXPECT_EQ(read_file(common_programs_ / "Science/Lab.lnk"), "the user's");
  EXPECT_EQ(read_file(common_programs_ / "Graphics/Viewer.lnk"), "changed by the user");
}

TEST_F(Mirror, RecommendedProgramsAreTheDefaultsFirstThenTheOthersByName) {
  Desktop();
  MakeInstallation();
  std::string c = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\";
  std::string u = "C:\\users\\" + user() + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\";
  EXPECT_EQ(ListPrograms(), "Netz\t" + c + "Internet\\Netz.lnk\n" +    // https, set in mimeapps.list
                                "Mail\t" + c + "Office\\Mail.lnk\n" +  // mailto, by its MimeType
                                "Texteditor\t" + c + "Zubeh\xC3\xB6r\\Texteditor.lnk\n" +  // text/plain
                                "Mine\t" + u + "Games\\Mine.lnk\n" + "Plain\t" + c + "Other\\Plain.lnk\n" +
                                "Viewer\t" + c + "Graphics\\Viewer.lnk\n");
  // The websites stay, and the setup keeps the programs until the mirror runs again.
  std::string list = read_file(list_);
  EXPECT_NE(list.find("web\tDebian\thttps://www.debian.org/\n"), std::string::npos);
  lumatap::test::Output setup =
      lumatap::test::run({std::string(LUMATAP_SOURCE_DIR) + "/tools/setup-prefix.d/40-recommendations.sh"},
                         {.env = {"LUMATAP_BUILD_DIR=" + build_.string()}});
  ASSERT_EQ(setup.exit_code, 0) << setup.out << setup.err;
  EXPECT_EQ(read_file(list_), list);

  ::setenv("LANG", "C.UTF-8", 1);
  Run();
  EXPECT_NE(ListPrograms().find("Web\t" + c + "Internet\\Web.lnk\n"), std::string::npos) << ListPrograms();
  EXPECT_FALSE(fs::exists(common_programs_ / "Internet/Netz.lnk"));
}

// Firefox: profiles.ini and places.sqlite; Chromium: Default/Bookmarks.
class MirrorBookmarks : public Mirror {
 protected:
  void Firefox(const std::vector<std::string>& inserts) {
    fs::path root = home_ / ".mozilla/firefox";
    write(root / "profiles.ini", "[Profile0]\nName=default\nIsRelative=1\nPath=abc.default\n");
    fs::create_directories(root / "abc.default");
    fs::remove(root / "abc.default/places.sqlite");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((root / "abc.default/places.sqlite").c_str(), &db), SQLITE_OK);
    std::string sql =
        "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT);"
        "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER, parent INTEGER,"
        " position INTEGER, title TEXT, guid TEXT);"
        "INSERT INTO moz_bookmarks VALUES (1,2,NULL,0,0,'','root________'), "
        "(2,2,NULL,1,0,'menu','menu________'),"
        " (3,2,NULL,1,1,'toolbar','toolbar_____'), (5,2,NULL,1,3,'unfiled','unfiled_____');";
    for (const std::string& i : inserts) sql += i;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  void Chromium(const std::string& bar_children) {
    write(
        home_ / ".config/chromium/Default/Bookmarks",
        R"({"roots": {"bookmark_bar": {"type": "folder", "name": "Lesezeichenleiste", "children": [)" +
            bar_children +
            R"(]}, "other": {"type": "folder", "name": "Weitere Lesezeichen", "children": []}}, "version": 1})");
  }
};

TEST_F(MirrorBookmarks, FavoritesMirrorTheBrowsersFoldersAndFollowTheirChanges) {
  Firefox({"INSERT INTO moz_places VALUES (1, 'https://www.debian.org/'), (2, 'https://news.example/');",
           "INSERT INTO moz_bookmarks VALUES (10,1,1,3,0,'Debian','a'), (11,2,NULL,2,0,'Nachrichten','b'),"
           " (12,1,2,11,0,'Neues','c');"});
  Chromium(R"({"type": "url", "name": "Wikipedia", "url": "https://www.wikipedia.org/"})");
  MakeInstallation();
  EXPECT_EQ(Files(favorites_), (std::set<std::string>{"Firefox/Bookmarks Toolbar/Debian.url",
                                                      "Firefox/Bookmarks Menu/Nachrichten/Neues.url",
                                                      "Chromium/Lesezeichenleiste/Wikipedia.url"}));
  EXPECT_EQ(read_file(favorites_ / "Chromium/Lesezeichenleiste/Wikipedia.url"),
            "[InternetShortcut]\r\nURL=https://www.wikipedia.org/\r\n");
  write(favorites_ / "Saved by hand.url", "[InternetShortcut]\r\nURL=https://mine.example/\r\n");

  Firefox({"INSERT INTO moz_places VALUES (1, 'https://www.debian.org/');",
           "INSERT INTO moz_bookmarks VALUES (10,1,1,3,0,'Debian','a');"});
  fs::remove_all(home_ / ".config/chromium");
  Run();
  EXPECT_EQ(Files(favorites_),
            (std::set<std::string>{"Firefox/Bookmarks Toolbar/Debian.url", "Saved by hand.url"}));
}

}  // namespace
