// The button configuration object through IDispatch, over a temporary installation.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "buttons.h"
#include "buttons_fixture.h"
#include "process.h"
#include "settings.h"
#include "text/locale.h"
#include "unwritable_folder.h"

namespace lumatap::buttons::test {
namespace {

class ButtonConfig : public ButtonsTest {};

// Runs check in a separate process (its own view of the hive files) and
// returns its verdict.
bool in_other_process(const std::function<bool()>& check) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(check() ? 0 : 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(ButtonConfig, ReadsEveryMemberOfTheOriginalSetting) {
  Original o;
  o.title = "Ketrel Home Page";
  o.path = "http://www.ketrel.com/";
  o.internet = true;
  o.vorp = true;
  o.internet_path = "C:\\Tools\\site.exe";
  o.internet_cmd = "/site";
  o.app_path = "C:\\Tools\\prog.exe";
  o.app_cmd = "/prog";
  o.prog_path = "C:\\Tools\\portal.exe";
  o.prog_cmd = "/portal 201";
  write_original(201, o);
  IDispatch* d = create(CLSID_ButtonConfig, "201");
  ASSERT_NE(d, nullptr);
  struct Text {
    const char* member;
    std::string want;
  } texts[] = {{"Title", o.title},
               {"Path", o.path},
               {"ButtonID", "201"},
               {"InternetProgrammingPath", o.internet_path},
               {"InternetProgrammingCommandLine", o.internet_cmd},
               {"AppProgrammingPath", o.app_path},
               {"AppProgrammingCommandLine", o.app_cmd},
               {"ProgrammingPath", o.prog_path},
               {"ProgrammingCommandLine", o.prog_cmd}};
  for (const Text& t : texts) EXPECT_EQ(get_text(d, t.member), t.want) << t.member;
  struct Flag {
    const char* member;
    bool want;
  } flags[] = {{"AppProgrammable", false},
               {"InternetProgrammable", true},
               {"LaunchThroughVorp", true},
               {"Restorable", false}};  // nothing of the user's own to undo yet
  for (const Flag& f : flags) EXPECT_EQ(get_bool(d, f.member), f.want) << f.member;
  d->Release();
}

TEST_F(ButtonConfig, ReadOnlyMembersRefuseWrites) {
  write_original(203, simple("Mail", "mailto:", true));
  IDispatch* d = create(CLSID_ButtonConfig, "203");
  ASSERT_NE(d, nullptr);
  for (const char* member : {"InternetProgrammingPath", "AppProgrammingPath", "ProgrammingPath"})
    EXPECT_NE(put_text(d, member, "C:\\evil.exe"), S_OK) << member;
  EXPECT_EQ(get_text(d, "AppProgrammingPath"), "");
  d->Release();
}

TEST_F(ButtonConfig, TitleThenPathIsOneChangeSeenByOtherProcesses) {
  write_original(203, simple("Ketrel Mail", "C:\\mail.exe", true, true));
  IDispatch* d = create(CLSID_ButtonConfig, "203");
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(put_text(d, "Title", "My Site"), S_OK);
  EXPECT_EQ(get_text(d, "Title"), "My Site");  // the page reads back what it wrote
  // Until the path comes, nobody else sees half a setting.
  EXPECT_TRUE(
      in_other_process([] { return !user_setting(203) && effective_setting(203).title == "Ketrel Mail"; }));
  ASSERT_EQ(put_text(d, "Path", "http://example.org/"), S_OK);
  EXPECT_TRUE(in_other_process([] {
    auto s = user_setting(203);
    return s && s->title == "My Site" && s->path == "http://example.org/";
  }));
  EXPECT_EQ(get_text(d, "Path"), "http://example.org/");
  EXPECT_TRUE(get_bool(d, "Restorable"));
  // A second object of the same button (another page) reads the change at once.
  IDispatch* other = create(CLSID_ButtonConfig, "203");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(get_text(other, "Title"), "My Site");
  other->Release();
  d->Release();
}

// A setting that cannot be written is refused to the page, and the old one stays.
TEST_F(ButtonConfig, AWriteThatFailsIsReportedAndTheOldSettingStays) {
  using How = lumatap::test::UnwritableFolder::How;
  for (How how : {How::ReadOnly, How::Full}) {
    SCOPED_TRACE(how == How::ReadOnly ? "read-only" : "full");
    write_original(203, simple("Ketrel Mail", "http://mail.example/", true, true));
    write_original(204, simple("Search", "http://search.example/", true, true));
    ASSERT_TRUE(remove_user_setting(203));
    ASSERT_TRUE(store_user_setting(204, {"Mine", "C:\\mine.exe"}));
    IDispatch* d = create(CLSID_ButtonConfig, "203");
    IDispatch* restore = create(CLSID_ButtonConfig, "204");
    ASSERT_TRUE(d && restore);
    {
      lumatap::test::UnwritableFolder folder(prefix_, how);
      if (!folder.ok()) {
        d->Release();
        restore->Release();
        GTEST_SKIP() << folder.why_not();
      }
      ASSERT_EQ(put_text(d, "Title", "My Site"), S_OK);
      EXPECT_EQ(put_text(d, "Path", "http://example.org/"), DISP_E_EXCEPTION);
      EXPECT_EQ(get_text(d, "Title"), "Ketrel Mail");
      EXPECT_EQ(get_text(d, "Path"), "http://mail.example/");
      EXPECT_EQ(call(restore, "RemoveSetting"), DISP_E_EXCEPTION);
      EXPECT_EQ(get_text(restore, "Title"), "Mine");
    }
    // With room again, the same object saves.
    ASSERT_EQ(put_text(d, "Title", "My Site"), S_OK);
    EXPECT_EQ(put_text(d, "Path", "http://example.org/"), S_OK);
    EXPECT_EQ(get_text(d, "Title"), "My Site");
    EXPECT_EQ(call(restore, "RemoveSetting"), S_OK);
    d->Release();
    restore->Release();
  }
}

// What a user types in a UTF-8 terminal is what the pages read, in any language.
TEST_F(ButtonConfig, ATitleTypedInTheTerminalReadsTheSameInThePages) {
  const std::string key = "HKCU\\Software\\Ketrel\\Ketrel Lumatap Button Support\\Buttons\\203";
  struct Case {
    const char* session;
    const char* title;  // UTF-8, as the terminal sends it
    std::u16string shown;
  } cases[] = {
      {"en_US.UTF-8", "\u65E5\u672C\u8A9E\u306E\u30E1\u30FC\u30EB", u"\u65E5\u672C\u8A9E\u306E\u30E1\u30FC\u30EB"},
      {"ja_JP.UTF-8", "Caf\u00E9 cr\u00E8me", u"Caf\u00E9 cr\u00E8me"},
  };
  const char* saved = std::getenv("LANG");
  const std::string previous = saved ? saved : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.session);
    ::setenv("LANG", c.session, 1);
    reload_locale();
    lumatap::test::Output added = lumatap::test::run(
        {bin_dir() + "/reg", "add", key, "/v", "Title", "/t", "REG_SZ", "/d", c.title, "/f"});
    ASSERT_EQ(added.exit_code, 0) << added.err;
    IDispatch* d = create(CLSID_ButtonConfig, "203");
    ASSERT_NE(d, nullptr);
    VARIANT v = get(d, "Title");
    ASSERT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(v.bstrVal)), c.shown);
    VariantClear(&v);
    d->Release();
    // And back out through the terminal unchanged.
    std::string out = lumatap::test::run({bin_dir() + "/reg", "query", key, "/v", "Title"}).out;
    EXPECT_NE(out.find(std::string("REG_SZ    ") + c.title + "\n"), std::string::npos) << out;
  }
  ::setenv("LANG", previous.c_str(), 1);
  reload_locale();
}

TEST_F(ButtonConfig, PathAloneKeepsTheTitleShown) {
  write_original(204, simple("Search", "http://search.example/", true));
  IDispatch* d = create(CLSID_ButtonConfig, "204");
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(put_text(d, "Path", "http://other.example/"), S_OK);
  auto s = user_setting(204);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->title, "Search");
  EXPECT_EQ(s->path, "http://other.example/");
  d->Release();
}

TEST_F(ButtonConfig, RemoveSettingRestoresTheOriginal) {
  write_original(206, simple("Q Page", "http://q.example/", true, true));
  IDispatch* d = create(CLSID_ButtonConfig, "206");
  ASSERT_NE(d, nullptr);
  put_text(d, "Title", "Mine");
  put_text(d, "Path", "C:\\mine.exe");
  ASSERT_TRUE(get_bool(d, "Restorable"));
  ASSERT_EQ(call(d, "RemoveSetting"), S_OK);
  EXPECT_EQ(get_text(d, "Title"), "Q Page");
  EXPECT_EQ(get_text(d, "Path"), "http://q.example/");
  EXPECT_FALSE(get_bool(d, "Restorable"));  // the pane's Restore button goes
  EXPECT_TRUE(get_bool(d, "AppProgrammable"));
  EXPECT_FALSE(user_setting(206));
  // Removing again, with nothing left to remove, changes nothing.
  EXPECT_EQ(call(d, "RemoveSetting"), S_OK);
  EXPECT_EQ(get_text(d, "Title"), "Q Page");
  d->Release();
}

TEST_F(ButtonConfig, RemoveSettingDropsATitleNotYetCommitted) {
  write_original(207, simple("Bulb", "http://bulb.example/", true));
  IDispatch* d = create(CLSID_ButtonConfig, "207");
  ASSERT_NE(d, nullptr);
  put_text(d, "Title", "Half");
  call(d, "RemoveSetting");
  EXPECT_EQ(get_text(d, "Title"), "Bulb");
  put_text(d, "Path", "http://new.example/");
  EXPECT_EQ(user_setting(207)->title, "Bulb");
  d->Release();
}

TEST_F(ButtonConfig, WithoutAnOriginalNothingIsRestorable) {
  IDispatch* d = create(CLSID_ButtonConfig, "502");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(get_text(d, "Title"), "");
  put_text(d, "Title", "F2 Thing");
  put_text(d, "Path", "C:\\f2.exe");
  EXPECT_EQ(get_text(d, "Title"), "F2 Thing");
  EXPECT_FALSE(get_bool(d, "Restorable"));
  d->Release();
}

TEST_F(ButtonConfig, AnIdThatIsNoButtonReadsEmptyAndStoresNothing) {
  write_original(201, simple("Launch", "http://l.example/", true));
  for (const char* id : {"", "200", "0201", "abc", "201 "}) {
    IDispatch* d = create(CLSID_ButtonConfig, id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(get_text(d, "Title"), "") << id;
    EXPECT_FALSE(get_bool(d, "InternetProgrammable")) << id;
    put_text(d, "Title", "x");
    put_text(d, "Path", "y");
    d->Release();
  }
  EXPECT_FALSE(user_setting(201));
}

}  // namespace
}  // namespace lumatap::buttons::test
