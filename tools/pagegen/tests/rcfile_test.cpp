#include "rcfile.h"

#include <gtest/gtest.h>

#include "resfile.h"
#include "testdir.h"

using namespace pagegen;
using namespace pagegen::test;

namespace {

std::vector<Language> two_languages() {
  std::vector<Language> langs;
  std::string error;
  EXPECT_TRUE(
      parse_languages("0x0404\t0404-zh_TW\tCP950\tbig5\tB\tN\tY\tN\tChinese (Taiwan)\n"
                      "0x0013\t0013-nl\tCP1252\twindows-1252\to\tV\tJ\tN\tDutch\n",
                      langs, error));
  return langs;
}

}  // namespace

TEST(RcFragment, ResourceNamesAreFileNamesInCapitals) {
  struct Case {
    const char* path;
    const char* name;  // null: refused
  };
  const Case cases[] = {
      {"/b/pages/0007/Selection.htm", "SELECTION.HTM"},
      {"desktop_i_a.gif", "DESKTOP_I_A.GIF"},
      {"/x/PAPRTN1.JPG", "PAPRTN1.JPG"},
      {"/x/buttonscript.htm", "BUTTONSCRIPT.HTM"},
      {"/x/1st.htm", nullptr},  // windres would read a number
      {"/x/my page.htm", nullptr},
      {"/x/a-b.htm", nullptr},
      {"/x/", nullptr},
  };
  for (const Case& c : cases) {
    std::string name, error;
    EXPECT_EQ(resource_name(c.path, name, error), c.name != nullptr) << c.path;
    if (c.name) {
      EXPECT_EQ(name, c.name);
    }
  }
}

TEST(RcFragment, ListsPagesPerLanguageAndNeutralFilesOnceInEnglish) {
  PagesManifest m;
  std::string error, rc;
  ASSERT_TRUE(
      parse_manifest("page\tConfigAgain.htm\npage\tSelection.htm\nneutral\t/n/Default.htm\n"
                     "neutral\t/n/desktop_i_a.gif\n",
                     m, error));
  ASSERT_TRUE(write_pages_rc(two_languages(), m, "/b/pages", rc, error)) << error;
  EXPECT_NE(rc.find("LANGUAGE 0x04, 0x01\n"
                    "CONFIGAGAIN.HTM 23 \"/b/pages/0404/ConfigAgain.htm\"\n"
                    "SELECTION.HTM 23 \"/b/pages/0404/Selection.htm\"\n"),
            std::string::npos)
      << rc;
  EXPECT_NE(rc.find("LANGUAGE 0x13, 0x00\nCONFIGAGAIN.HTM 23 \"/b/pages/0013/ConfigAgain.htm\"\n"),
            std::string::npos);
  EXPECT_NE(rc.find("LANGUAGE 0x09, 0x01\nDEFAULT.HTM 23 \"/n/Default.htm\"\nDESKTOP_I_A.GIF 23 "
                    "\"/n/desktop_i_a.gif\"\n"),
            std::string::npos)
      << rc;

  // A page and a neutral file with one name would shadow each other in English.
  auto with_english = two_languages();
  with_english.push_back(with_english[1]);
  with_english.back().id = 0x0409;
  ASSERT_TRUE(parse_manifest("page\tDefault.htm\nneutral\t/n/default.HTM\n", m, error));
  EXPECT_FALSE(write_pages_rc(with_english, m, "/b", rc, error));
  EXPECT_NE(error.find("two resources named DEFAULT.HTM in language 0409"), std::string::npos) << error;

  EXPECT_FALSE(parse_manifest("picture\t/x.gif\n", m, error));
  EXPECT_FALSE(parse_manifest("page\n", m, error));
}

TEST(RcFragment, CompilesWithWindresIntoNamedHtmlResources) {
  ScratchDir dir;
  std::filesystem::create_directories(dir / "pages/0404");
  std::filesystem::create_directories(dir / "pages/0013");
  std::filesystem::create_directories(dir / "my \"odd\" dir");
  spit(dir / "pages/0404/Page.htm", "zh \xA4\xA4");
  spit(dir / "pages/0013/Page.htm", "nl");
  std::string neutral = dir / "my \"odd\" dir/Default.htm";
  spit(neutral, "neutral");
  PagesManifest m{{"Page.htm"}, {neutral}};
  std::string rc, error;
  ASSERT_TRUE(write_pages_rc(two_languages(), m, dir / "pages", rc, error)) << error;
  spit(dir / "pages.rc", rc);
  std::string err;
  ASSERT_EQ(run({PAGEGEN_WINDRES, "--preprocessor=cpp", "-O", "res", dir / "pages.rc", dir / "pages.res"}, &err),
            0)
      << err << rc;
  std::vector<ResEntry> entries;
  ASSERT_TRUE(parse_res(slurp(dir / "pages.res"), entries));
  struct Expect {
    const char16_t* name;
    uint16_t language;
    const char* data;
  };
  const Expect expected[] = {
      {u"PAGE.HTM", 0x0404, "zh \xA4\xA4"}, {u"PAGE.HTM", 0x0013, "nl"}, {u"DEFAULT.HTM", 0x0409, "neutral"}};
  ASSERT_EQ(entries.size(), 3u);
  for (const Expect& e : expected) {
    const ResEntry* found = nullptr;
    for (const ResEntry& r : entries)
      if (!r.name_is_id && r.name == e.name && r.language == e.language) found = &r;
    ASSERT_NE(found, nullptr) << e.language;
    EXPECT_EQ(found->type_id, 23);
    EXPECT_EQ(found->data, e.data);
  }
}
