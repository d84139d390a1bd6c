// pagegen as the build runs it, on small fixture catalogs.
#include <gtest/gtest.h>

#include "codepage.h"
#include "resfile.h"
#include "testdir.h"

using namespace pagegen::test;

namespace {

const std::string kFixtures = PAGEGEN_FIXTURES;
const std::string kPagegen = PAGEGEN_EXE;

std::vector<std::string> page_command(const std::string& catalogs, const std::string& out_dir) {
  return {kPagegen, "page", "--languages", kFixtures + "/languages.tsv", "--catalogs", catalogs,
          "--out-dir", out_dir, kFixtures + "/Sample.htm"};
}

// The fixture catalogs with German completed.
std::string complete_catalogs(const ScratchDir& dir) {
  std::filesystem::create_directories(dir / "po");
  std::filesystem::copy_file(kFixtures + "/complete.po", dir / "po/0007-de.po");
  std::filesystem::copy_file(kFixtures + "/po/0804-zh_CN.po", dir / "po/0804-zh_CN.po");
  return dir / "po";
}

}  // namespace

TEST(PagegenCommand, MissingTranslationFailsNamingPageLanguageAndText) {
  ScratchDir dir;
  std::string err;
  std::filesystem::create_directories(dir / "out/0007");
  spit(dir / "out/0007/Sample.htm", "from an earlier build");
  EXPECT_EQ(run(page_command(kFixtures + "/po", dir / "out"), &err), 1);
  EXPECT_NE(err.find("Sample.htm:6: German (0007, 0007-de.po): missing translation of msgid \"No\""),
            std::string::npos)
      << err;
  // No stale or half-translated German page is left for the resource compiler.
  EXPECT_FALSE(std::filesystem::exists(dir / "out/0007/Sample.htm"));
  EXPECT_TRUE(std::filesystem::exists(dir / "out/0804/Sample.htm"));
}

TEST(PagegenCommand, WritesEveryLanguageInItsCodePage) {
  ScratchDir dir;
  std::string err;
  ASSERT_EQ(run(page_command(complete_catalogs(dir), dir / "out"), &err), 0) << err;
  std::string en = slurp(dir / "out/0409/Sample.htm");
  EXPECT_NE(en.find("<button id=\"btnOk\" accesskey=\"Y\"><u>Y</u>es</button>"), std::string::npos) << en;
  EXPECT_NE(en.find("<p>Would you like to change the setting of another button?</p>"), std::string::npos);
  std::string de = slurp(dir / "out/0007/Sample.htm");
  EXPECT_NE(de.find("M\xF6"
                    "chten Sie die Einstellung einer anderen Taste \xE4ndern?"),
            std::string::npos);
  EXPECT_NE(de.find("accesskey=\"J\"><u>J</u>a</button>"), std::string::npos);
  EXPECT_NE(de.find("accesskey=\"N\"><u>N</u>ein</button>"), std::string::npos);
  std::string zh = slurp(dir / "out/0804/Sample.htm");
  // 是 = CA C7, 否 = B7 F1 in code page 936.
  EXPECT_NE(zh.find("accesskey=\"Y\">\xCA\xC7(<u>Y</u>)</button>"), std::string::npos);
  EXPECT_NE(zh.find("accesskey=\"N\">\xB7\xF1(<u>N</u>)</button>"), std::string::npos);
  std::string back, error;
  ASSERT_TRUE(pagegen::codepage_to_utf8(zh, "CP936", back, error)) << error;
  EXPECT_NE(back.find("是否要更改其他按钮的设置？"), std::string::npos);
}

TEST(PagegenCommand, StringTableCompilesToTheRightUtf16) {
  ScratchDir dir;
  std::string err;
  std::string rc = dir / "strings.rc", res = dir / "strings.res";
  ASSERT_EQ(run({kPagegen, "strings", "--languages", kFixtures + "/languages.tsv", "--catalogs",
                 complete_catalogs(dir), "--out", rc, kFixtures + "/strings.rc.in"},
                &err),
            0)
      << err;
  ASSERT_EQ(run({PAGEGEN_WINDRES, "--preprocessor=cpp", "-O", "res", rc, res}, &err), 0) << err << slurp(rc);
  std::vector<ResEntry> entries;
  ASSERT_TRUE(parse_res(slurp(res), entries));
  struct Expect {
    uint16_t language;
    std::u16string yes;
  };
  const Expect expected[] = {{0x0007, u"Ja"}, {0x0409, u"Yes"}, {0x0804, u"\u662f(Y)"}};
  ASSERT_EQ(entries.size(), 3u);
  for (const Expect& e : expected) {
    bool found = false;
    for (const ResEntry& r : entries) {
      if (r.language != e.language) continue;
      found = true;
      EXPECT_EQ(r.type_id, 6);  // RT_STRING
      EXPECT_EQ(r.name_id, 100 / 16 + 1);
      auto strings = string_block(r.data);
      ASSERT_EQ(strings.size(), 16u);
      EXPECT_EQ(strings[100 % 16], u"Untranslated  text.");
      EXPECT_EQ(strings[101 % 16], e.yes);
      EXPECT_EQ(strings[103 % 16], u"a|*.*||\n\t\t");
    }
    EXPECT_TRUE(found) << e.language;
  }
}

TEST(PagegenCommand, CheckListsEveryGapAgainstTheTemplateCatalog) {
  ScratchDir dir;
  spit(dir / "pages.pot",
       "msgid \"Would you like to change the setting of another button?\"\nmsgstr \"\"\n"
       "msgid \"Yes\"\nmsgstr \"\"\nmsgid \"No\"\nmsgstr \"\"\n");
  std::string err;
  const std::vector<std::string> cmd = {kPagegen, "check", "--languages", kFixtures + "/languages.tsv",
                                        "--catalogs", kFixtures + "/po", "--pot", dir / "pages.pot",
                                        kFixtures + "/Sample.htm"};
  EXPECT_EQ(run(cmd, &err), 1);
  EXPECT_NE(err.find("0007-de.po: missing translation of msgid \"No\""), std::string::npos) << err;
  EXPECT_EQ(err.find("0804-zh_CN.po"), std::string::npos) << err;

  // A translation the language's code page cannot hold.
  std::filesystem::create_directories(dir / "po");
  std::filesystem::copy_file(kFixtures + "/complete.po", dir / "po/0007-de.po");
  spit(dir / "po/0804-zh_CN.po", slurp(kFixtures + "/po/0804-zh_CN.po") + "\n");
  std::string zh = slurp(dir / "po/0804-zh_CN.po");
  zh.replace(zh.find("是(Y)"), std::string("是(Y)").size(), "是(Y) ä");
  spit(dir / "po/0804-zh_CN.po", zh);
  EXPECT_EQ(run({kPagegen, "check", "--languages", kFixtures + "/languages.tsv", "--catalogs", dir / "po",
                 "--pot", dir / "pages.pot"},
                &err),
            1);
  EXPECT_NE(err.find("0804-zh_CN.po:8: translation of \"Yes\": U+00E4"), std::string::npos) << err;

  spit(dir / "pages.pot", "msgid \"Yes\"\nmsgstr \"\"\n");  // the template's other texts are not in it
  EXPECT_EQ(run(cmd, &err), 1);
  EXPECT_NE(err.find("Sample.htm:6: text \"No\" is not in the template catalog"), std::string::npos) << err;
  EXPECT_NE(err.find("0804-zh_CN.po:11: msgid \"No\" is not in the template catalog (stale)"),
            std::string::npos)
      << err;
}

TEST(PagegenCommand, RefusesUnknownCommandsAndMissingOptions) {
  ScratchDir dir;
  std::string err;
  EXPECT_EQ(run({kPagegen, "pages"}, &err), 2);
  EXPECT_NE(err.find("unknown command 'pages'"), std::string::npos);
  EXPECT_EQ(run({kPagegen, "page", "--languages", kFixtures + "/languages.tsv"}, &err), 1);
  EXPECT_NE(err.find("missing option --catalogs"), std::string::npos) << err;
}
