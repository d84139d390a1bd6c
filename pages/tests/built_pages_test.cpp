// What the build made: every page in every language, in its code page, and the
// resource fragments as windres compiles them.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "codepage.h"
#include "pages_fixture.h"
#include "rcfile.h"
#include "resfile.h"
#include "testdir.h"
#include "text/utf.h"
#include "textutil.h"

using namespace pagegen;
using namespace pagegen::test;
using pages_test::pages;

namespace {

const std::string kOut = PAGES_BINARY_DIR;

std::string built(const Language& lang, const std::string& page) {
  return slurp(kOut + "/" + lang.dir_name() + "/" + page);
}

std::vector<const Template*> page_templates() {
  std::vector<const Template*> out;
  for (const Template& t : pages().templates)
    if (t.kind == TemplateKind::html) out.push_back(&t);
  return out;
}

}  // namespace

TEST(BuiltPages, EveryPageDecodesBackToItsCatalogTexts) {
  const auto& p = pages();
  ASSERT_FALSE(page_templates().empty());
  for (const Template* t : page_templates())
    for (const Language& lang : p.languages) {
      SCOPED_TRACE(t->name + " in " + lang.name);
      std::string bytes = built(lang, t->name), text, error;
      ASSERT_FALSE(bytes.empty());
      ASSERT_TRUE(codepage_to_utf8(bytes, lang.codepage, text, error)) << error;
      EXPECT_EQ(text.find("{{"), std::string::npos);
      for (const Segment& s : t->segments) {
        if (s.kind != Segment::Kind::text) continue;
        std::string expected = p.text(lang, s.value);
        ASSERT_FALSE(expected.empty()) << s.value;
        if (s.underline) {
          ASSERT_TRUE(underline_key(p.text(lang, s.value), lang.key(s.role), expected));
        }
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
      }
    }
}

// The letters each language's buttons answer to, on every page that has the button.
TEST(BuiltPages, ButtonsCarryTheLanguagesAccessKeys) {
  struct Keys {
    uint16_t id;
    char back, next, yes, no;
  };
  const Keys table[] = {{0x0007, 'Z', 'V', 'J', 'N'}, {0x000A, 'A', 'S', 'S', 'N'}, {0x000C, 'R', 'S', 'O', 'N'},
                        {0x0010, 'I', 'S', 'S', 'N'}, {0x0013, 'o', 'V', 'J', 'N'}, {0x0014, 'T', 'F', 'J', 'N'},
                        {0x0016, 'V', 'P', 'S', 'N'}, {0x0404, 'B', 'N', 'Y', 'N'}, {0x0406, 'T', 'N', 'J', 'N'},
                        {0x0409, 'B', 'N', 'Y', 'N'}, {0x040B, 'T', 'S', 'K', 'E'}, {0x0411, 'B', 'N', 'Y', 'N'},
                        {0x041D, 'B', 'N', 'J', 'N'}, {0x0804, 'B', 'N', 'Y', 'N'}};
  ASSERT_EQ(pages().languages.size(), std::size(table));
  for (const Language& lang : pages().languages) {
    const Keys* k = nullptr;
    for (const Keys& row : table)
      if (row.id == lang.id) k = &row;
    ASSERT_NE(k, nullptr) << lang.name;
    int buttons = 0;
    for (const Template* t : page_templates()) {
      std::string text, error;
      ASSERT_TRUE(codepage_to_utf8(built(lang, t->name), lang.codepage, text, error));
      // Yes and No on the one page asking them; Next is OK on a wizard's last page.
      const bool question = t->name == "ConfigAgain.htm";
      for (auto [id, key] : {std::pair{question ? "btnOk" : "btnPrev", question ? k->yes : k->back},
                             std::pair{question ? "btnCancel" : "btnNext", question ? k->no : k->next}}) {
        size_t at = text.find(std::string("id=\"") + id + "\"");
        // The portal's OK closes it and has no key.
        if (at == std::string::npos || (t->name == "Portal.htm" && id == std::string("btnNext"))) continue;
        ++buttons;
        std::string button = text.substr(at, text.find("</button>", at) - at);
        EXPECT_NE(button.find(std::string("accesskey=\"") + key + "\""), std::string::npos)
            << lang.name << " " << t->name << button;
        if (question || button.find("<u>") != std::string::npos) {
          EXPECT_NE(button.find(std::string("<u>") + key + "</u>"), std::string::npos)
              << lang.name << " " << t->name << button;
        }
      }
    }
    // Back and Next on the wizard's seven pages, Back on the portal's, Yes and No on one.
    EXPECT_EQ(buttons, 7 * 2 + 1 + 2) << lang.name;
  }
}

// Whatever a page marks as an access key is the letter its element shows
// underlined, if it underlines one, and no two elements of a page share one: the browser would
// give the key to the first alone.
TEST(BuiltPages, EveryAccessKeyIsUnderlinedAndUniqueOnItsPage) {
  const std::string attribute = "accesskey=\"";
  for (const Template* t : page_templates())
    for (const Language& lang : pages().languages) {
      SCOPED_TRACE(t->name + " in " + lang.name);
      std::string text, error;
      ASSERT_TRUE(codepage_to_utf8(built(lang, t->name), lang.codepage, text, error)) << error;
      std::set<char> keys;
      for (size_t at = text.find(attribute); at != std::string::npos; at = text.find(attribute, at + 1)) {
        size_t value = at + attribute.size();
        ASSERT_EQ(text.find('"', value), value + 1) << "an access key of one letter: " << text.substr(at, 20);
        const char key = text[value];
        EXPECT_TRUE(keys.insert(static_cast<char>(std::tolower(static_cast<unsigned char>(key)))).second)
            << "'" << key << "' is the access key of two elements";
        size_t start = text.rfind('<', at), name_end = text.find_first_of(" >", start);
        const std::string closing = "</" + text.substr(start + 1, name_end - start - 1) + ">";
        std::string element = text.substr(start, text.find(closing, at) - start);
        // An OK that takes Next's key shows no letter underlined.
        if (element.find("<u>") != std::string::npos) {
          EXPECT_NE(element.find(std::string("<u>") + key + "</u>"), std::string::npos) << element;
        }
      }
    }
}

TEST(BuiltPages, StoredInTheLanguagesCodePageBytes) {
  struct Case {
    uint16_t id;
    std::string bytes;
  };
  const Case cases[] = {
      {0x0007,
       "M\xF6"
       "chten Sie die Einstellung einer anderen Taste \xE4ndern?"},  // 1252
      {0x0411, "\x82\xCD\x82\xA2(<u>Y</u>)"},                        // はい in 932
      {0x0411, "\x82\xA2\x82\xA2\x82\xA6(<u>N</u>)"},                // いいえ
      {0x0804, "\xCA\xC7(<u>Y</u>)"},                                // 是 in 936
      {0x0804, "\xB7\xF1(<u>N</u>)"},                                // 否
      {0x0404, "\xAC\x4F(<u>Y</u>)"},                                // 是 in 950
      {0x0404, "\xA7\x5F(<u>N</u>)"},                                // 否
      {0x0409, "<u>Y</u>es"},
  };
  for (const Case& c : cases) {
    for (const Language& lang : pages().languages)
      if (lang.id == c.id) {
        EXPECT_NE(built(lang, "ConfigAgain.htm").find(c.bytes), std::string::npos) << lang.name;
      }
  }
  for (const Template* t : page_templates()) {
    for (const Language& lang : pages().languages) {
      if (lang.id != 0x0409) continue;
      for (unsigned char b : built(lang, t->name)) ASSERT_LT(b, 0x80) << t->name << " is not plain ASCII";
    }
  }
}

TEST(BuiltPages, ResourceFragmentsCompileIntoPagesAndStringTables) {
  ScratchDir dir;
  // As the program's resource script includes them, after the resource constants:
  // a macro there named like a part of a file name would rename a resource.
  spit(dir / "brisklet.rc", "#include \"lumatap_rc.h\"\n#include \"pages.rc\"\n#include \"strings.rc\"\n");
  std::string err;
  // With the options the resource build uses: UTF-8 source, no system headers.
  ASSERT_EQ(run({PAGEGEN_WINDRES, "--preprocessor=cpp", "--preprocessor-arg=-nostdinc",
                 "--preprocessor-arg=-DRC_INVOKED", "-c", "65001", "-I", kOut, "-I", PAGES_RC_INCLUDE_DIR, "-O",
                 "res", "-i", dir / "brisklet.rc", "-o", dir / "brisklet.res"},
                &err),
            0)
      << err;
  std::vector<ResEntry> entries;
  ASSERT_TRUE(parse_res(slurp(dir / "brisklet.res"), entries));
  auto find = [&](uint16_t type, const std::u16string& name, uint16_t id, uint16_t lang) -> const ResEntry* {
    for (const ResEntry& e : entries)
      if (e.type_is_id && e.type_id == type && e.language == lang &&
          (name.empty() ? (e.name_is_id && e.name_id == id) : (!e.name_is_id && e.name == name)))
        return &e;
    return nullptr;
  };
  const auto& p = pages();
  for (const Language& lang : p.languages) {
    SCOPED_TRACE(lang.name);
    for (const Template* t : page_templates()) {
      std::string upper = ascii_upper(t->name);
      const ResEntry* e = find(23, u16(upper), 0, lang.id);
      ASSERT_NE(e, nullptr) << upper;
      EXPECT_EQ(e->data, built(lang, t->name));
    }
    const ResEntry* table = find(6, u"", 100 / 16 + 1, lang.id);
    ASSERT_NE(table, nullptr);
    auto strings = string_block(table->data);
    ASSERT_EQ(strings.size(), 16u);
    EXPECT_EQ(strings[100 % 16],
              u"OLE initialization failed.  Make sure that the OLE libraries are the correct version.");
    EXPECT_EQ(strings[101 % 16], lumatap::utf::to_utf16(p.text(lang, "Ketrel Lumatap Button Settings")));
    EXPECT_EQ(
        strings[102 % 16],
        lumatap::utf::to_utf16(p.text(lang,
                             "This software requires Internet Explorer 4.01 or later to be installed on "
                             "your system.")));
    EXPECT_EQ(strings[103 % 16], u"Programs|*.exe|Documents|*.doc|All Files|*.*||\n\t\t\t\t\t\t\t");
  }
  // Files without text are there once, in English, under their own names.
  size_t neutral = 0;
  const std::string manifest = slurp(kOut + "/pages.manifest");
  for (std::string_view line : split_lines(manifest)) {
    if (line.substr(0, 8) != "neutral\t") continue;
    ++neutral;
    std::string path(line.substr(8)), name, error;
    ASSERT_TRUE(resource_name(path, name, error)) << error;
    const ResEntry* e = find(23, u16(name), 0, 0x0409);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(e->data, slurp(path)) << name;
  }
  size_t html = 0;
  for (const ResEntry& e : entries) html += e.type_is_id && e.type_id == 23;
  EXPECT_EQ(html, neutral + page_templates().size() * p.languages.size());
}
