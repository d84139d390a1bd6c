// The readers of the desktop's and the browsers' files, and the naming and
// quoting the mirror does with what they give.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "chromium_bookmarks.h"
#include "desktop_entry.h"
#include "exec_line.h"
#include "firefox_places.h"
#include "firefox_profiles.h"
#include "json_value.h"
#include "mime_defaults.h"
#include "mirror_plan.h"
#include "shell/shell_execute.h"
#include "temp_dir.h"

namespace lumatap::desktop {
namespace {

namespace fs = std::filesystem;

TEST(KeyFile, ListsEscapesAndBooleans) {
  struct Case {
    const char* raw;
    std::vector<std::string> items;
  } cases[] = {
      {"GNOME;GTK;Utility;", {"GNOME", "GTK", "Utility"}},
      {"a;;b", {"a", "b"}},
      {"one\\;two;three", {"one;two", "three"}},
      {"back\\\\;slash", {"back\\", "slash"}},
      {"sp\\sace\\ttab", {"sp ace\ttab"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_list(c.raw), c.items) << c.raw;
  std::string t = "true", one = "1", yes = "yes";
  EXPECT_TRUE(boolean_value(&t));
  EXPECT_TRUE(boolean_value(&one));
  EXPECT_FALSE(boolean_value(&yes));
  EXPECT_FALSE(boolean_value(nullptr));
}

TEST(KeyFile, GroupsKeysAndBounds) {
  auto f = parse_key_file(
      "\xEF\xBB\xBF# comment\nstray=before any group\n[A]\nk = v \nk=second\nnot a "
      "line\n[Broken\nx=1\n[B]\ny=2\r\n");
  ASSERT_TRUE(f);
  ASSERT_EQ(f->groups.size(), 2u);
  EXPECT_EQ(*f->find("A")->find("k"), "v");     // the first of duplicates holds
  EXPECT_EQ(f->find("A")->find("x"), nullptr);  // a damaged header's keys belong nowhere
  EXPECT_EQ(*f->find("B")->find("y"), "2");
  EXPECT_FALSE(parse_key_file(std::string(kMaxKeyFileBytes + 1, '#')));
  std::string many;
  for (std::size_t i = 0; i <= kMaxKeyFileLines; ++i) many += "#\n";
  EXPECT_FALSE(parse_key_file(many));
}

TEST(DesktopEntry, TranslatedNamesFallBackAsTheDesktopDoes) {
  const std::string text =
      "[Desktop Entry]\nType=Application\nExec=ed\nName=Editor\nName[de]=Texteditor\nName[de_CH]=Texteditor "
      "CH\n"
      "Name[sr@latin]=Uređivač\nName[pt_BR]=Editor de texto\nComment=Edits\nComment[de]=Bearbeitet\n";
  struct Case {
    const char* locale;
    const char* name;
  } cases[] = {
      {"de_DE.UTF-8", "Texteditor"},
      {"de_CH.UTF-8", "Texteditor CH"},
      {"de", "Texteditor"},
      {"sr_RS.UTF-8@latin", "Uređivač"},
      {"pt_BR.UTF-8", "Editor de texto"},
      {"pt_PT.UTF-8", "Editor"},
      {"C.UTF-8", "Editor"},
      {"POSIX", "Editor"},
      {"", "Editor"},
  };
  for (const Case& c : cases) {
    auto e = parse_desktop_entry(text, parse_locale(c.locale));
    ASSERT_TRUE(e) << c.locale;
    EXPECT_EQ(e->name, c.name) << c.locale;
  }
  EXPECT_EQ(parse_desktop_entry(text, parse_locale("de_AT"))->comment, "Bearbeitet");
}

TEST(DesktopEntry, WhatTheMenuLeavesOut) {
  struct Case {
    const char* extra;
    const char* desktop;
    bool parsed, listed;
  } cases[] = {
      {"", "GNOME", true, true},
      {"Hidden=true\n", "GNOME", true, false},
      {"NoDisplay=true\n", "GNOME", true, false},
      {"Terminal=true\n", "GNOME", true, false},
      {"Terminal=false\n", "GNOME", true, true},
      {"OnlyShowIn=KDE;XFCE;\n", "GNOME", true, false},
      {"OnlyShowIn=KDE;XFCE;\n", "XFCE", true, true},
      {"OnlyShowIn=KDE;\n", "", true, false},
      {"NotShowIn=GNOME;\n", "ubuntu:GNOME", true, false},
      {"NotShowIn=GNOME;\n", "KDE", true, true},
  };
  for (const Case& c : cases) {
    std::string text = std::string("[Desktop Entry]\nType=Application\nName=N\nExec=n\n") + c.extra;
    auto e = parse_desktop_entry(text, Locale{});
    ASSERT_EQ(e.has_value(), c.parsed) << c.extra;
    std::vector<std::string> desktops;
    std::string d = c.desktop;
    for (std::size_t at; (at = d.find(':')) != std::string::npos; d.erase(0, at + 1))
      desktops.push_back(d.substr(0, at));
    if (!d.empty()) desktops.push_back(d);
    EXPECT_EQ(listed_in_menu(*e, desktops), c.listed) << c.extra << " in " << c.desktop;
  }
  for (const char* text :
       {"[Desktop Entry]\nType=Link\nName=N\nURL=http://x/\n", "[Desktop Entry]\nType=Application\nName=N\n",
        "[Desktop Entry]\nType=Application\nExec=n\n",
        "[Desktop Action x]\nType=Application\nName=N\nExec=n\n", "",
        "\x7f"
        "ELF"})
    EXPECT_FALSE(parse_desktop_entry(text, Locale{})) << text;
}

TEST(DesktopEntry, MainCategoryIsTheFirstMainOne) {
  EXPECT_EQ(main_category({"GNOME", "GTK", "TextEditor", "Utility", "Development"}), "Utility");
  EXPECT_EQ(main_category({"Network", "WebBrowser"}), "Network");
  EXPECT_EQ(main_category({"GTK", "X-Custom"}), "");
  EXPECT_EQ(main_category({}), "");
}

TEST(ExecLine, FieldCodesAndQuoting) {
  ExecContext ctx{"Text Editor", "accessories-text-editor", "/usr/share/applications/ed.desktop"};
  struct Case {
    const char* exec;
    std::vector<std::string> args;  // empty: refused
  } cases[] = {
      {"gedit %U", {"gedit"}},
      {"gedit %f %F %u %d %D %n %N %v %m", {"gedit"}},
      {"app --file=%f --name=%c", {"app", "--file=", "--name=Text Editor"}},
      {"app %i", {"app", "--icon", "accessories-text-editor"}},
      {"app %k", {"app", "/usr/share/applications/ed.desktop"}},
      {"app 100%% done", {"app", "100%", "done"}},
      {"\"/opt/my app/run\" \"a \\\"b\\\"\" \"\\$HOME \\\\ \\`x\\`\"",
       {"/opt/my app/run", "a \"b\"", "$HOME \\ `x`"}},
      {"  env   A=1  prog  ", {"env", "A=1", "prog"}},
      {"app \"%U\"", {"app", ""}},  // quoted, it is an argument of its own
      {"app \"unclosed", {}},
      {"app %z", {}},
      {"app 50%", {}},
      {"", {}},
      {"%U", {}},
  };
  for (const Case& c : cases) {
    auto args = exec_arguments(c.exec, ctx);
    if (c.args.empty()) {
      EXPECT_FALSE(args) << c.exec;
    } else {
      ASSERT_TRUE(args) << c.exec;
      EXPECT_EQ(*args, c.args) << c.exec;
    }
  }
  ExecContext no_icon{"N", "", "/x.desktop"};
  EXPECT_EQ(*exec_arguments("app %i --x", no_icon), (std::vector<std::string>{"app", "--x"}));
}

// What the shortcut's arguments field holds comes back unchanged through the
// platform's own command-line rules.
TEST(ExecLine, ArgumentsSurviveThePlatformsSplitting) {
  std::vector<std::string> args = {"plain",         "two words",     "",
                                   "quote\"inside", "trailing\\",    "back\\\\slashes \\\"q",
                                   "tab\there",     "C:\\path\\file"};
  EXPECT_EQ(split_command_line(join_arguments(args)), args);
}

TEST(MimeDefaults, FirstUsableInPrecedenceOrder) {
  std::vector<std::string> files = {
      "[Default Applications]\ntext/plain=gone.desktop;\n[Added "
      "Associations]\nx-scheme-handler/https=added.desktop\n",
      "[Default Applications]\ntext/plain=vim.desktop;editor.desktop\nx-scheme-handler/https=web.desktop;\n",
      "[Default Applications]\ntext/plain=other.desktop\n"};
  auto usable = [](const std::string& id) { return id != "gone.desktop" && id != "vim.desktop"; };
  EXPECT_EQ(default_application(files, "text/plain", usable), "editor.desktop");
  EXPECT_EQ(default_application(files, "x-scheme-handler/https", usable), "web.desktop");
  EXPECT_EQ(default_application(files, "image/png", usable), std::nullopt);
  EXPECT_EQ(default_applications(files[1], "text/plain"),
            (std::vector<std::string>{"vim.desktop", "editor.desktop"}));
}

TEST(FirefoxProfiles, RelativeAndAbsoluteFolders) {
  auto profiles = parse_profiles_ini(
      "[General]\nStartWithLastProfile=1\n[Install123]\nDefault=abc.default\n"
      "[Profile1]\nName=work\nIsRelative=0\nPath=/srv/"
      "work\n[Profile0]\nName=default\nIsRelative=1\nPath=abc.default\n"
      "[Profile2]\nName=no folder\n[Profile3]\nPath=Profiles/x\n",
      "/home/u/.mozilla/firefox");
  EXPECT_EQ(profiles, (std::vector<FirefoxProfile>{{"work", "/srv/work"},
                                                   {"default", "/home/u/.mozilla/firefox/abc.default"},
                                                   {"Profile3", "/home/u/.mozilla/firefox/Profiles/x"}}));
}

TEST(Json, ValuesEscapesAndRefusals) {
  auto v = parse_json(
      R"( {"a": [1, -2.5e3, true, false, null], "s": "\u00e9\ud83d\ude00\n\/", "lone": "\ud800x"} )");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->member("a")->items.size(), 5u);
  EXPECT_EQ(v->member("a")->items[1].number, -2500);
  EXPECT_EQ(v->text_of("s"), "\xC3\xA9\xF0\x9F\x98\x80\n/");
  EXPECT_EQ(v->text_of("lone"), "\xEF\xBF\xBDx");
  for (const char* bad :
       {"", "{", "[1,]", "{\"a\" 1}", "\"ctl\x01\"", "tru", "01x", "{} {}", "+1", "\"\\x\""})
    EXPECT_FALSE(parse_json(bad)) << bad;
  std::string deep(kMaxJsonDepth + 2, '[');
  deep += std::string(kMaxJsonDepth + 2, ']');
  EXPECT_FALSE(parse_json(deep));
}

TEST(ChromiumBookmarks, RootsFoldersAndLinks) {
  auto roots = parse_chromium_bookmarks(R"({"roots": {
    "bookmark_bar": {"type": "folder", "name": "Lesezeichenleiste", "children": [
      {"type": "url", "name": "Debian", "url": "https://www.debian.org/"},
      {"type": "folder", "name": "News", "children": [{"type": "url", "name": "BBC", "url": "https://bbc.example/"}]},
      {"type": "url", "name": "no address"}, {"type": "separator"}]},
    "other": {"type": "folder", "name": "Other bookmarks", "children": []},
    "synced": {"type": "folder", "children": [{"type": "url", "name": "m", "url": "https://m.example/"}]},
    "sync_transaction_version": "1"}, "version": 1})");
  ASSERT_TRUE(roots);
  Bookmark bbc{"BBC", "https://bbc.example/", {}};
  EXPECT_EQ(*roots,
            (std::vector<Bookmark>{
                {"Lesezeichenleiste", "", {{"Debian", "https://www.debian.org/", {}}, {"News", "", {bbc}}}},
                {"synced", "", {{"m", "https://m.example/", {}}}}}));
  EXPECT_FALSE(parse_chromium_bookmarks("{\"roots\": 3}"));
  EXPECT_FALSE(parse_chromium_bookmarks("not json"));
}

class FirefoxPlaces : public ::testing::Test {
 protected:
  void Exec(sqlite3* db, const char* sql) {
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  }
  sqlite3* Create() {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(db_path_.c_str(), &db), SQLITE_OK);
    Exec(db, "PRAGMA journal_mode=WAL");
    Exec(db,
         "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT);"
         "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER, parent INTEGER,"
         " position INTEGER, title TEXT, guid TEXT);"
         "INSERT INTO moz_places VALUES (1, 'https://www.debian.org/'), (2, 'https://news.example/');"
         "INSERT INTO moz_bookmarks VALUES (1,2,NULL,0,0,'','root________'), "
         "(2,2,NULL,1,0,'menu','menu________'),"
         " (3,2,NULL,1,1,'toolbar','toolbar_____'), (4,2,NULL,1,2,'tags','tags________'),"
         " (5,2,NULL,1,3,'unfiled','unfiled_____'), (6,2,NULL,1,4,'mobile','mobile______'),"
         " (10,1,1,3,1,'Debian','a'), (11,2,NULL,3,0,'Reading','b'), (12,1,2,11,0,'News','c'),"
         " (13,3,NULL,3,2,NULL,'d'), (14,1,2,4,0,'a tag','e'), (15,2,NULL,11,1,'Loop','f');"
         "UPDATE moz_bookmarks SET parent = 15 WHERE id = 15;");
    return db;
  }
  lumatap::test::TempDir dir_{"places"};
  std::string db_path_ = (dir_ / "places.sqlite").string();
};

TEST_F(FirefoxPlaces, ReadsTheTreeAlsoWhileTheBrowserHoldsItsLog) {
  sqlite3* db = Create();
  // Like the running browser: changes still in the log, the database locked.
  Exec(db, "PRAGMA wal_autocheckpoint=0");
  Exec(db,
       "INSERT INTO moz_places VALUES (3, 'https://late.example/');"
       "INSERT INTO moz_bookmarks VALUES (20,1,3,5,0,'Late','g');");
  Exec(db, "PRAGMA locking_mode=EXCLUSIVE");
  Exec(db, "BEGIN EXCLUSIVE");
  ASSERT_GT(fs::file_size(db_path_ + "-wal"), 0u);
  auto before = fs::last_write_time(db_path_);
  auto wal_before = fs::last_write_time(db_path_ + "-wal");
  auto roots = read_places_file(db_path_);
  EXPECT_EQ(fs::last_write_time(db_path_), before);
  EXPECT_EQ(fs::last_write_time(db_path_ + "-wal"), wal_before);
  ASSERT_TRUE(roots);
  Bookmark debian{"Debian", "https://www.debian.org/", {}};
  Bookmark reading{
      "Reading", "", {{"News", "https://news.example/", {}}}};  // the loop folder went: it has no way in
  EXPECT_EQ(*roots,
            (std::vector<Bookmark>{{"Bookmarks Toolbar", "", {reading, debian}},
                                   {"Other Bookmarks", "", {{"Late", "https://late.example/", {}}}}}));
  Exec(db, "COMMIT");
  sqlite3_close(db);
  for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
    EXPECT_EQ(e.path().filename().string().rfind("lumatap-places-", 0), std::string::npos)
        << "left behind: " << e.path();
}

TEST_F(FirefoxPlaces, WithoutALogTheFileIsOpenedImmutable) {
  sqlite3* db = Create();
  Exec(db, "PRAGMA journal_mode=DELETE");
  sqlite3_close(db);
  ASSERT_FALSE(fs::exists(db_path_ + "-wal"));
  fs::permissions(dir_.path(),
                  fs::perms::owner_read | fs::perms::owner_exec);  // nothing may be written beside it
  auto roots = read_places_file(db_path_);
  fs::permissions(dir_.path(), fs::perms::owner_all);
  ASSERT_TRUE(roots);
  EXPECT_EQ(roots->size(), 1u);
  EXPECT_FALSE(read_places_file((dir_ / "missing.sqlite").string()));
  std::ofstream(dir_ / "junk.sqlite") << "not a database";
  EXPECT_FALSE(read_places_file((dir_ / "junk.sqlite").string()));
}

TEST(Names, FileNamesThePlatformAccepts) {
  struct Case {
    const char* title;
    const char* fallback;
    std::string name;
  } cases[] = {
      {"Debian", "x", "Debian"},
      {"a/b\\c:d*e?f\"g<h>i|j", "x", "a b c d e f g h i j"},
      {"  dots... ", "x", "dots"},
      {"tab\tnew\nline", "x", "tab new line"},
      {"", "www.debian.org", "www.debian.org"},
      {"///", "", "Untitled"},
      {"Überschrift", "x", "Überschrift"},
  };
  for (const Case& c : cases) EXPECT_EQ(file_name_of(c.title, c.fallback), c.name) << c.title;
  std::string long_name(200, 'a');
  long_name.replace(kMaxNameBytes - 1, 2, "\xC3\xA9");  // a character across the cut
  EXPECT_EQ(file_name_of(long_name, "x"), std::string(kMaxNameBytes - 1, 'a'));
}

TEST(Names, FavoritesKeepOnlyWebAddressesAndSeparateClashingNames) {
  std::vector<Bookmark> roots = {{"Bar",
                                  "",
                                  {{"News", "https://a.example/", {}},
                                   {"news", "https://b.example/", {}},
                                   {"", "https://c.example/page", {}},
                                   {"js", "javascript:alert(1)", {}},
                                   {"f", "file:///etc/passwd", {}},
                                   {"Mail", "mailto:a@example.org", {}},
                                   {"Bad", "https://x/\r\nURL=file:///", {}},
                                   {"Intl", "https://example.org/ä", {}}}}};
  auto files = plan_favorites({{"Firefox", roots}, {"Firefox", {}}});
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& f : files) got.emplace_back(f.path, f.bytes.substr(f.bytes.find("URL=") + 4));
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"Firefox/Bar/News.url", "https://a.example/\r\n"},
                     {"Firefox/Bar/news (2).url", "https://b.example/\r\n"},
                     {"Firefox/Bar/c.example.url", "https://c.example/page\r\n"},
                     {"Firefox/Bar/Mail.url", "mailto:a@example.org\r\n"},
                     {"Firefox/Bar/Intl.url", "https://example.org/%C3%A4\r\n"}}));
  EXPECT_EQ(files[0].bytes, "[InternetShortcut]\r\nURL=https://a.example/\r\n");
  EXPECT_EQ(internet_shortcut_url(files[0].bytes), "https://a.example/");
}

}  // namespace
}  // namespace lumatap::desktop
