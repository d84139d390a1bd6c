// The catalogs themselves: complete, consistent with the language table, and
// keeping what must not be translated.
#include <gtest/gtest.h>

#include <set>

#include "check.h"
#include "codepage.h"
#include "pages_fixture.h"
#include "text/utf.h"
#include "textutil.h"

using namespace pagegen;
using pages_test::pages;

TEST(Catalogs, EveryTextOfEveryTemplateIsTranslatedInEveryLanguage) {
  const auto& p = pages();
  std::vector<std::string> problems = check_catalogs(p.languages, p.catalogs, p.pot, p.templates);
  for (const std::string& problem : problems) ADD_FAILURE() << problem;
  EXPECT_EQ(p.catalogs.size(), 13u);
  EXPECT_GE(p.pot.entries().size(), 37u);
  for (const PoEntry& e : p.pot.entries())
    EXPECT_EQ(e.msgstr, "") << "the template catalog translates " << e.msgid;
}

TEST(Catalogs, ButtonLabelsHoldTheirAccessKeyLetter) {
  // Pages not written yet will use these labels; catch a mismatch before they do.
  const std::pair<const char*, KeyRole> labels[] = {
      {"&lt; Back", KeyRole::back}, {"Next &gt;", KeyRole::next}, {"Yes", KeyRole::yes}, {"No", KeyRole::no}};
  const auto& p = pages();
  for (const Language& lang : p.languages)
    for (const auto& [msgid, role] : labels) {
      std::string label = p.text(lang, msgid), marked;
      EXPECT_TRUE(underline_key(label, lang.key(role), marked))
          << lang.name << ": \"" << label << "\" lacks '" << lang.key(role) << "'";
    }
}

TEST(Catalogs, HintLineBreaksInExactlyTheLanguagesThatNeedIt) {
  const std::set<uint16_t> with_break = {0x0007, 0x000A, 0x0010, 0x0013, 0x0014,
                                         0x0016, 0x0406, 0x040B, 0x041D};
  const auto& p = pages();
  for (const Language& lang : p.languages) {
    std::string hint = p.text(lang, "Click a button to view or change its current setting.");
    EXPECT_EQ(hint.find("<br>") != std::string::npos, with_break.count(lang.id) == 1)
        << lang.name << ": " << hint;
  }
}

TEST(Catalogs, EveryTranslationFitsItsCodePage) {
  const auto& p = pages();
  for (const Language& lang : p.languages) {
    const Catalog* c = p.catalog(lang);
    if (!c) continue;
    for (const PoEntry& e : c->entries()) {
      std::string bytes, error;
      EXPECT_TRUE(utf8_to_codepage(e.msgstr, lang.codepage, bytes, error))
          << lang.catalog << ".po:" << e.line << ": " << error;
    }
  }
}

TEST(Catalogs, NamesAndTheSampleAddressStayAsTheyAre) {
  const char* kept[] = {
      "Ketrel", "Lumatap", "Orvanet", "AOL", "Internet Explorer 4.01", "http://www.ketrel.com/"};
  const auto& p = pages();
  for (const auto& [id, catalog] : p.catalogs)
    for (const PoEntry& e : catalog.entries())
      for (const char* name : kept)
        if (e.msgid.find(name) != std::string::npos) {
          EXPECT_NE(e.msgstr.find(name), std::string::npos) << e.msgstr << " (lost " << name << ")";
        }
}

TEST(Catalogs, JapaneseAndChineseAreInTheirOwnScripts) {
  // Characters that exist only in one of the two Chinese scripts.
  const std::string simplified_only[] = {"设", "钮", "择", "览", "单", "击", "为", "键", "启", "这"};
  const std::string traditional_only[] = {"設", "鈕", "擇", "覽", "單", "擊", "為", "鍵", "啟", "這"};
  const auto& p = pages();
  for (const Language& lang : p.languages) {
    if (lang.id != 0x0411 && lang.id != 0x0404 && lang.id != 0x0804) continue;
    bool kana = false;
    for (const PoEntry& e : p.catalog(lang)->entries()) {
      bool cjk = false;
      for (size_t pos = 0; pos < e.msgstr.size();) {
        char32_t cp = lumatap::utf::decode(e.msgstr, pos).value_or(lumatap::utf::kReplacement);
        cjk = cjk || (cp >= 0x3040 && cp <= 0x9fff);
        kana = kana || (cp >= 0x3040 && cp <= 0x30ff);
      }
      // "OK" stays as it is in Japanese.
      EXPECT_TRUE(cjk || (lang.id == 0x0411 && e.msgstr == "OK")) << lang.name << ": " << e.msgstr;
      if (lang.id == 0x0411) continue;
      for (const std::string& ch : lang.id == 0x0404 ? simplified_only : traditional_only)
        EXPECT_EQ(e.msgstr.find(ch), std::string::npos) << lang.name << ": " << e.msgstr << " has " << ch;
    }
    EXPECT_EQ(kana, lang.id == 0x0411) << lang.name;
  }
}
