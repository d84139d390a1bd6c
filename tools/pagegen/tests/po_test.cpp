#include "po.h"

#include <gtest/gtest.h>

#include <string>

using pagegen::Catalog;
using pagegen::parse_po;
using pagegen::PoError;

namespace {

Catalog parse_ok(const std::string& text) {
  Catalog c;
  PoError e;
  EXPECT_TRUE(parse_po(text, c, e)) << e.to_string();
  return c;
}

}  // namespace

TEST(PoReader, ReadsHeaderEntriesAndContinuedStrings) {
  Catalog c = parse_ok(
      "# translator comment\n"
      "msgid \"\"\n"
      "msgstr \"\"\n"
      "\"Language: de\\n\"\n"
      "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
      "\n"
      "#. extracted\n"
      "#: pages/src/ConfigAgain.htm\n"
      "msgid \"Please type a short name.  \"\n"
      "\"This name will help.\"\n"
      "msgstr \"Bitte geben Sie einen Namen ein.  \"\n"
      "  \"Er hilft Ihnen.\"\n");
  EXPECT_NE(c.header().find("Language: de\n"), std::string::npos);
  ASSERT_EQ(c.entries().size(), 1u);
  const pagegen::PoEntry* e = c.translation("Please type a short name.  This name will help.");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->msgstr, "Bitte geben Sie einen Namen ein.  Er hilft Ihnen.");
  EXPECT_EQ(e->line, 9);
}

TEST(PoReader, DecodesEscapes) {
  Catalog c = parse_ok("msgid \"a\"\nmsgstr \"\\\"q\\\" \\\\ \\n\\t\\x41\\102\\r\"\n");
  ASSERT_NE(c.translation("a"), nullptr);
  EXPECT_EQ(c.translation("a")->msgstr, "\"q\" \\ \n\tAB\r");
}

TEST(PoReader, FuzzyEmptyAndContextEntriesAreNotTranslations) {
  Catalog c = parse_ok(
      "#, fuzzy, c-format\nmsgid \"Yes\"\nmsgstr \"Ja\"\n\n"
      "msgid \"No\"\nmsgstr \"\"\n\n"
      "msgctxt \"menu\"\nmsgid \"OK\"\nmsgstr \"Gut\"\n\n"
      "msgid \"Cancel\"\nmsgstr \"Abbrechen\"\n");
  EXPECT_EQ(c.translation("Yes"), nullptr);
  ASSERT_NE(c.entry("Yes"), nullptr);
  EXPECT_TRUE(c.entry("Yes")->fuzzy);
  EXPECT_EQ(c.translation("No"), nullptr);
  EXPECT_NE(c.entry("No"), nullptr);
  EXPECT_EQ(c.entry("OK"), nullptr);
  ASSERT_NE(c.translation("Cancel"), nullptr);
  EXPECT_FALSE(c.translation("Cancel")->fuzzy);  // the flag belonged to the first entry only
  EXPECT_EQ(c.entries().size(), 4u);
}

TEST(PoReader, AcceptsCrLfBomAndObsoleteEntries) {
  Catalog c =
      parse_ok("\xEF\xBB\xBFmsgid \"a\"\r\nmsgstr \"\xC3\xA4\"\r\n#~ msgid \"old\"\r\n#~ msgstr \"alt\"\r\n");
  ASSERT_NE(c.translation("a"), nullptr);
  EXPECT_EQ(c.translation("a")->msgstr, "\xC3\xA4");
  EXPECT_EQ(c.entry("old"), nullptr);
}

TEST(PoReader, RefusesDamagedCatalogsWithTheLine) {
  struct Case {
    const char* name;
    std::string text;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"plural", "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"x\"\n", 2, "plural"},
      {"unknown keyword", "msgid \"a\"\nmsgtxt \"x\"\n", 2, "unknown keyword"},
      {"unterminated", "msgid \"a\"\nmsgstr \"x\n", 2, "double quotes"},
      {"inner quote", "msgid \"a\"b\"\nmsgstr \"x\"\n", 1, "unescaped"},
      {"trailing backslash", "msgid \"a\\\"\nmsgstr \"x\"\n", 1, "backslash"},
      {"bad escape", "msgid \"a\\q\"\nmsgstr \"x\"\n", 1, "unknown escape"},
      {"msgstr first", "msgstr \"x\"\n", 1, "without its msgid"},
      {"two msgids", "msgid \"a\"\nmsgid \"b\"\nmsgstr \"x\"\n", 2, "without msgstr"},
      {"no msgstr at end", "msgid \"a\"\nmsgstr \"x\"\nmsgid \"b\"\n", 3, "without msgid or msgstr"},
      {"duplicate", "msgid \"a\"\nmsgstr \"x\"\nmsgid \"a\"\nmsgstr \"y\"\n", 3, "duplicate"},
      {"stray string", "\"x\"\n", 1, "outside an entry"},
      {"latin-1 catalog", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n", 1,
       "ISO-8859-1"},
      {"invalid utf-8", "msgid \"a\"\nmsgstr \"\xE4\"\n", 1, "UTF-8"},
      {"overlong utf-8", "msgid \"a\"\nmsgstr \"\xC0\xAF\"\n", 1, "UTF-8"},
      {"surrogate", "msgid \"a\"\nmsgstr \"\xED\xA0\x80\"\n", 1, "UTF-8"},
      {"header late", "msgid \"a\"\nmsgstr \"x\"\nmsgid \"\"\nmsgstr \"h\"\n", 3, "header"},
      {"octal range", "msgid \"a\\777\"\nmsgstr \"x\"\n", 1, "octal"},
  };
  for (const Case& c : cases) {
    Catalog cat;
    PoError e;
    EXPECT_FALSE(parse_po(c.text, cat, e)) << c.name;
    EXPECT_EQ(e.line, c.line) << c.name << ": " << e.to_string();
    EXPECT_NE(e.message.find(c.message), std::string::npos) << c.name << ": " << e.to_string();
    EXPECT_TRUE(cat.entries().empty()) << c.name;
  }
}

TEST(PoReader, BoundsSizes) {
  Catalog c;
  PoError e;
  std::string huge(pagegen::kMaxPoBytes + 1, '#');
  EXPECT_FALSE(parse_po(huge, c, e));
  std::string long_string =
      "msgid \"" + std::string(pagegen::kMaxPoStringBytes + 1, 'a') + "\"\nmsgstr \"x\"\n";
  EXPECT_FALSE(parse_po(long_string, c, e));
  EXPECT_NE(e.message.find("too long"), std::string::npos);
}
