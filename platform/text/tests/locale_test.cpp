#include "text/locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "registry/registry.h"
#include "temp_dir.h"

namespace {

struct Case {
  const char* locale;
  UINT code_page;
  LANGID lang_id;
};

TEST(LocaleNames, GiveCodePageAndLanguage) {
  const Case cases[] = {
      {"de_DE.UTF-8", 65001, 0x0407},
      {"de_AT.UTF-8", 65001, 0x0C07},
      {"de_CH", 1252, 0x0807},
      {"en_US.UTF-8", 65001, 0x0409},
      {"en_GB.ISO-8859-1", 1252, 0x0809},
      {"fr_FR@euro", 1252, 0x040C},
      {"es_ES.UTF-8", 65001, 0x0C0A},
      {"it_IT", 1252, 0x0410},
      {"nl_NL", 1252, 0x0413},
      {"nb_NO.UTF-8", 65001, 0x0414},
      {"no_NO", 1252, 0x0414},
      {"nn_NO", 1252, 0x0814},
      {"pt_BR.UTF-8", 65001, 0x0416},
      {"pt_PT", 1252, 0x0816},
      {"da_DK", 1252, 0x0406},
      {"fi_FI", 1252, 0x040B},
      {"sv_SE.UTF-8", 65001, 0x041D},
      {"ja_JP.UTF-8", 65001, 0x0411},
      {"ja_JP.eucJP", 932, 0x0411},
      {"zh_CN.UTF-8", 65001, 0x0804},
      {"zh_SG", 936, 0x1004},
      {"zh_TW.UTF-8", 65001, 0x0404},
      {"zh_HK.Big5-HKSCS", 950, 0x0C04},
      // a known language in an unknown region: its primary language, default sub-language
      {"de_XX", 1252, 0x0407},
      {"fr", 1252, 0x040C},
      {"ja", 932, 0x0411},
      {"pt_AO", 1252, 0x0416},
      {"es_AR", 1252, 0x040A},
      // a UTF-8 locale holds every name: its ANSI code page is UTF-8
      {"ja_JP.utf8", 65001, 0x0411},
      {"de_DE.UTF-8@euro", 65001, 0x0407},
      {"ja_JP.SJIS", 932, 0x0411},
      // nothing usable
      {"C", 1252, 0x0409},
      {"POSIX", 1252, 0x0409},
      {"C.UTF-8", 65001, 0x0409},
      {"", 1252, 0x0409},
      {"xx_YY.UTF-8", 65001, 0x0409},
      {"tlh", 1252, 0x0409},
  };
  for (const Case& c : cases) {
    lumatap::LocaleInfo info = lumatap::locale_from_name(c.locale);
    EXPECT_EQ(c.code_page, info.code_page) << c.locale;
    EXPECT_EQ(c.lang_id, info.lang_id) << c.locale;
  }
  EXPECT_EQ(1252u, lumatap::locale_from_name(nullptr).code_page);
}

// A private installation, so the registry override comes from this test only.
class Locale : public testing::Test {
 protected:
  void SetUp() override {
    setenv("LUMATAP_PREFIX", prefix_.c_str(), 1);
    for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(v);
  }
  void TearDown() override {
    for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(v);
    lumatap::reload_locale();
  }
  void set_value(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\International", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size));
    RegCloseKey(key);
  }
  void set_text(const char* name, const char* text) {
    set_value(name, REG_SZ, text, static_cast<DWORD>(std::strlen(text) + 1));
  }
  lumatap::test::TempDir dir_{"locale"};
  std::filesystem::path prefix_ = dir_.path();
};

TEST_F(Locale, VariablesInOrderOfPrecedence) {
  struct Env {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    LANGID expected;
  };
  const Env cases[] = {
      {"ja_JP.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", 0x0411},
      {nullptr, "de_DE.UTF-8", "fr_FR.UTF-8", 0x0407},
      {"", "", "fr_FR.UTF-8", 0x040C},  // empty variables do not count
      {nullptr, nullptr, nullptr, 0x0409},
  };
  for (const Env& e : cases) {
    const char* values[] = {e.lc_all, e.lc_messages, e.lang};
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (int i = 0; i < 3; ++i) values[i] ? setenv(names[i], values[i], 1) : unsetenv(names[i]);
    lumatap::reload_locale();
    EXPECT_EQ(e.expected, GetUserDefaultUILanguage());
    EXPECT_EQ(e.expected, GetUserDefaultLangID());
  }
  setenv("LANG", "zh_TW.Big5", 1);
  lumatap::reload_locale();
  EXPECT_EQ(950u, GetACP());
}

TEST_F(Locale, RegistryOverridesTheLocale) {
  struct Override {
    const char* lang;       // the session's locale
    const char* acp;        // REG_SZ, or nullptr for none
    const char* lang_text;  // REG_SZ, or nullptr
    DWORD lang_dword;       // used when lang_text is null and this is nonzero
    UINT code_page;
    LANGID lang_id;
  };
  const Override cases[] = {
      {"de_DE.UTF-8", nullptr, nullptr, 0, 65001, 0x0407},
      {"de_DE.UTF-8", "932", "0411", 0, 932, 0x0411},
      {"de_DE.UTF-8", "936", "0c07", 0, 936, 0x0C07},
      {"de_DE.UTF-8", "950", nullptr, 0x0404, 950, 0x0404},
      // UTF-8 holds the language the override names
      {"de_DE.UTF-8", nullptr, "0411", 0, 65001, 0x0411},
      // a language without UTF-8 brings its own code page
      {"de_DE.ISO-8859-1", nullptr, "0411", 0, 932, 0x0411},
      {"de_DE.ISO-8859-1", nullptr, nullptr, 0x0804, 936, 0x0804},
      {"ja_JP.eucJP", nullptr, "0407", 0, 1252, 0x0407},
      {"de_DE.ISO-8859-1", "65001", "0411", 0, 65001, 0x0411},
      {"de_DE.UTF-8", "1234", "zz", 0, 65001, 0x0407},  // unsupported code page and bad text are ignored
      {"de_DE", "abc", "0", 0, 1252, 0x0407},
  };
  for (const Override& c : cases) {
    setenv("LANG", c.lang, 1);
    std::filesystem::remove(prefix_ / "user.reg");
    std::filesystem::remove_all(prefix_);
    std::filesystem::create_directories(prefix_);
    if (c.acp) set_text("ACP", c.acp);
    if (c.lang_text) set_text("LangID", c.lang_text);
    if (!c.lang_text && c.lang_dword) set_value("LangID", REG_DWORD, &c.lang_dword, 4);
    lumatap::reload_locale();
    EXPECT_EQ(c.code_page, GetACP()) << c.lang << " " << (c.acp ? c.acp : "-");
    EXPECT_EQ(c.lang_id, GetUserDefaultUILanguage()) << (c.lang_text ? c.lang_text : "-");
  }
}

TEST_F(Locale, ReadOncePerProcess) {
  setenv("LANG", "ja_JP.SJIS", 1);
  lumatap::reload_locale();
  EXPECT_EQ(932u, GetACP());
  setenv("LANG", "de_DE", 1);
  EXPECT_EQ(932u, GetACP());
  EXPECT_EQ(0x0411, GetUserDefaultLangID());
  EXPECT_EQ(932u, GetOEMCP());
  lumatap::reload_locale();
  EXPECT_EQ(1252u, GetACP());
  EXPECT_EQ(437u, GetOEMCP());
}

}  // namespace
