#include "markup.h"

#include <gtest/gtest.h>

#include <string>

#include "codepage.h"

using namespace pagegen;

namespace {

std::vector<Language> test_languages() {
  std::vector<Language> langs;
  std::string error;
  EXPECT_TRUE(
      parse_languages("# id\tcatalog\tcodepage\tcharset\tback\tnext\tyes\tno\tname\n"
                      "0x0007\t0007-de\tCP1252\twindows-1252\tZ\tV\tJ\tN\tGerman\n"
                      "0x0013\t0013-nl\tCP1252\twindows-1252\to\tV\tJ\tN\tDutch\n"
                      "0x0409\t-\tASCII\tus-ascii\tB\tN\tY\tN\tEnglish (United States)\n"
                      "0x0411\t0411-ja\tCP932\tshift_jis\tB\tN\tY\tN\tJapanese\n",
                      langs, error))
      << error;
  return langs;
}

Template parse_ok(const std::string& src, TemplateKind kind = TemplateKind::html) {
  Template t;
  std::string error;
  EXPECT_TRUE(parse_template(src, "Page.htm", kind, t, error)) << error;
  return t;
}

Catalog catalog(const std::string& po) {
  Catalog c;
  PoError e;
  EXPECT_TRUE(parse_po(po, c, e)) << e.to_string();
  return c;
}

}  // namespace

TEST(Languages, TableGivesIdsKeysAndFolders) {
  auto langs = test_languages();
  ASSERT_EQ(langs.size(), 4u);
  EXPECT_EQ(langs[0].primary(), 0x07);
  EXPECT_EQ(langs[0].sub(), 0);
  EXPECT_EQ(langs[3].id, 0x0411);
  EXPECT_EQ(langs[3].primary(), 0x11);
  EXPECT_EQ(langs[3].sub(), 1);
  EXPECT_EQ(langs[1].key(KeyRole::back), "o");
  EXPECT_EQ(langs[2].catalog, "");
  EXPECT_EQ(langs[0].dir_name(), "0007");
  EXPECT_EQ(langs[3].dir_name(), "0411");

  std::vector<Language> out;
  std::string error;
  EXPECT_FALSE(parse_languages("0x0007\tde\tCP1252\tw\tZZ\tV\tJ\tN\tGerman\n", out, error));
  EXPECT_NE(error.find("line 1"), std::string::npos);
  EXPECT_FALSE(parse_languages("0x0007\tde\tCP1252\n", out, error));
  EXPECT_FALSE(parse_languages("0x0007\ta\tCP1252\tw\tZ\tV\tJ\tN\tG\n0x0007\tb\tCP1252\tw\tZ\tV\tJ\tN\tG\n",
                               out, error));
  EXPECT_NE(error.find("twice"), std::string::npos);
  EXPECT_FALSE(parse_languages("0x7\tde\tCP1252\tw\tZ\tV\tJ\tN\tGerman\n", out, error));
  EXPECT_NE(error.find("four hex digits"), std::string::npos);
}

TEST(TemplateMarkup, SplitsTextsKeysAndLiterals) {
  Template t = parse_ok(
      "<p>{{The button setting has been changed to:}}</p>\n"
      "<button accesskey=\"{{key:yes}}\">{{Yes|yes}}</button>\n"
      "<meta content=\"text/html; charset={{charset}}\">\n");
  ASSERT_EQ(t.segments.size(), 9u);
  EXPECT_EQ(t.segments[1].kind, Segment::Kind::text);
  EXPECT_EQ(t.segments[1].value, "The button setting has been changed to:");
  EXPECT_FALSE(t.segments[1].underline);
  EXPECT_EQ(t.segments[3].kind, Segment::Kind::key);
  EXPECT_EQ(t.segments[3].role, KeyRole::yes);
  EXPECT_EQ(t.segments[5].kind, Segment::Kind::text);
  EXPECT_EQ(t.segments[5].value, "Yes");
  EXPECT_TRUE(t.segments[5].underline);
  EXPECT_EQ(t.segments[5].line, 2);
  EXPECT_EQ(t.segments[7].kind, Segment::Kind::charset);
  EXPECT_EQ(t.segments[7].line, 3);
  EXPECT_EQ(t.msgids(), (std::vector<std::string>{"The button setting has been changed to:", "Yes"}));
}

TEST(TemplateMarkup, LineBreaksInATextBecomeOneBlankOtherBlanksStay) {
  Template t = parse_ok(
      "<p>{{Please type a short name for this Web Site in the text below.  This name\n"
      "      will help you remember\r\n"
      "\n"
      "   what this button is set to launch.}}</p>\n"
      "<p>{{  Spaced  }}</p>");
  auto ids = t.msgids();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(
      ids[0],
      "Please type a short name for this Web Site in the text below.  This name will help you remember what "
      "this button is set to launch.");
  EXPECT_EQ(ids[1], "Spaced");
  EXPECT_EQ(t.segments.back().line, 5);
}

TEST(TemplateMarkup, AllowsTextsAfterCommentsScriptsAndQuotedBrackets) {
  Template t = parse_ok(
      "<!-- a > b -->{{One}}\n"
      "<script>if (a < b && c > d) x = \"<p>\";</script>{{Two}}\n"
      "<input value=\"a > b\">{{Three}}<SCRIPT language=jscript>\n</SCRIPT>{{Four}}");
  EXPECT_EQ(t.msgids(), (std::vector<std::string>{"One", "Two", "Three", "Four"}));
}

TEST(TemplateMarkup, RefusesBadMarkupWithTheLine) {
  struct Case {
    const char* src;
    const char* message;
  };
  const Case cases[] = {
      {"<input value=\"{{Not available yet.}}\">", "attributes are not translated"},
      {"\n<input\n value={{Text}}>", ":3: text \"Text\" inside a tag"},
      {"<script>alert(\"{{Hi}}\")</script>", "inside a script"},
      {"{{Open", "without its '}}'"},
      {"{{a {{b}}", "inside a marked text"},
      {"{{  \n }}", "empty text"},
      {"{{Next &gt;|forward}}", "unknown access-key role 'forward'"},
      {"{{key:ok}}", "unknown access-key role 'ok'"},
      {"{{a|b|next}}", "'|' in a text"},
  };
  for (const Case& c : cases) {
    Template t;
    std::string error;
    EXPECT_FALSE(parse_template(c.src, "Page.htm", TemplateKind::html, t, error)) << c.src;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.src << " -> " << error;
    EXPECT_EQ(error.rfind("Page.htm:", 0), 0u) << error;
  }
}

TEST(TemplateMarkup, ResourceTemplatesTakeWholeStringLiterals) {
  Template t =
      parse_ok("STRINGTABLE\nBEGIN\n  101 \"{{Ketrel Lumatap Button Settings}}\"\nEND\n", TemplateKind::rc);
  ASSERT_EQ(t.segments.size(), 3u);
  EXPECT_EQ(t.segments[0].value, "STRINGTABLE\nBEGIN\n  101 ");
  EXPECT_EQ(t.segments[2].value, "\nEND\n");
  Template bad;
  std::string error;
  EXPECT_FALSE(parse_template("101 \"x {{Text}}\"", "s.rc.in", TemplateKind::rc, bad, error));
  EXPECT_FALSE(parse_template("101 {{Text}}", "s.rc.in", TemplateKind::rc, bad, error));
  EXPECT_FALSE(parse_template("101 \"{{key:back}}\"", "s.rc.in", TemplateKind::rc, bad, error));
}

TEST(AccessKeys, UnderlineTheKeyLetterOfTheVisibleLabel) {
  struct Case {
    const char* label;
    const char* key;
    const char* expected;  // null: no such letter
  };
  const Case cases[] = {
      {"&lt; Back", "B", "&lt; <u>B</u>ack"},
      {"Next &gt;", "N", "<u>N</u>ext &gt;"},
      {"&lt; Vorige", "o", "&lt; V<u>o</u>rige"},      // lower-case key, exact case first
      {"Volgende &gt;", "v", "<u>V</u>olgende &gt;"},  // either case when exact fails
      {"Ott Ort", "O", "<u>O</u>tt Ort"},              // the first of several
      {"Kyll\xC3\xA4", "K", "<u>K</u>yll\xC3\xA4"},
      {"&lt; \xE6\x88\xBB\xE3\x82\x8B(B)", "B", "&lt; \xE6\x88\xBB\xE3\x82\x8B(<u>B</u>)"},
      {"Next &gt;", "t", "Nex<u>t</u> &gt;"},  // not the t of &gt;
      {"<b>x</b>", "b", nullptr},              // tags are not text
      {"OK", "V", nullptr},
      {"Vor<u>w</u>\xC3\xA4rts", "W", "Vor<u>w</u>\xC3\xA4rts"},  // a translator's own underline stays
      {"<u>W</u>eiter", "V", nullptr},                            // ... when it is the key
  };
  for (const Case& c : cases) {
    std::string out;
    bool ok = underline_key(c.label, c.key, out);
    EXPECT_EQ(ok, c.expected != nullptr) << c.label;
    if (ok && c.expected) {
      EXPECT_EQ(out, c.expected) << c.label;
    }
  }
}

TEST(TemplateMarkup, ElementsWithIdsMustSurviveTranslation) {
  const char* msgid = "The <span id=\"btnName\"></span> button can be configured.";
  EXPECT_EQ(missing_id_tag(msgid, "Die Taste <span id=\"btnName\"></span> kann konfiguriert werden."), "");
  EXPECT_EQ(missing_id_tag(msgid, "Die Taste <span id=btnName></span>."), "<span id=\"btnName\">");
  EXPECT_EQ(missing_id_tag("a<br>b", "a b"), "");  // markup without an id is the translator's
}

TEST(Render, SourceLanguageUsesMsgidsAndUnderlinesKeys) {
  auto langs = test_languages();
  Template t = parse_ok("<button accesskey={{key:back}}>{{&lt; Back|back}}</button>{{Cancel}}");
  std::string out, error;
  ASSERT_TRUE(render(t, langs[2], nullptr, out, error)) << error;
  EXPECT_EQ(out, "<button accesskey=B>&lt; <u>B</u>ack</button>Cancel");
}

TEST(Render, TranslatesAndStoresInTheCodePage) {
  auto langs = test_languages();
  Template t = parse_ok("<b accesskey=\"{{key:back}}\">{{&lt; Back|back}}</b><p>{{Yes}}</p>");
  Catalog de = catalog(
      "msgid \"&lt; Back\"\nmsgstr \"&lt; Zur\xC3\xBC"
      "ck\"\nmsgid \"Yes\"\nmsgstr \"Ja\"\n");
  Catalog ja = catalog(
      "msgid \"&lt; Back\"\nmsgstr \"&lt; \xE6\x88\xBB\xE3\x82\x8B(B)\"\n"
      "msgid \"Yes\"\nmsgstr \"\xE3\x81\xAF\xE3\x81\x84(Y)\"\n");
  std::string out, error;
  ASSERT_TRUE(render(t, langs[0], &de, out, error)) << error;
  EXPECT_EQ(out,
            "<b accesskey=\"Z\">&lt; <u>Z</u>ur\xFC"
            "ck</b><p>Ja</p>");  // ü is 0xFC in 1252
  ASSERT_TRUE(render(t, langs[3], &ja, out, error)) << error;
  // 戻る = 96 DF 82 E9, はい = 82 CD 82 A2 in code page 932.
  EXPECT_EQ(out, "<b accesskey=\"B\">&lt; \x96\xDF\x82\xE9(<u>B</u>)</b><p>\x82\xCD\x82\xA2(Y)</p>");
}

TEST(Render, FailuresNameThePageLanguageAndText) {
  auto langs = test_languages();
  const Language& de = langs[0];
  Template t = parse_ok("<p>\n{{Yes}} {{No|no}}</p>");
  struct Case {
    const char* name;
    std::string po;
    const Language* lang;
    std::vector<std::string> message_parts;
  };
  const Case cases[] = {
      {"missing",
       "msgid \"Yes\"\nmsgstr \"Ja\"\n",
       &de,
       {"Page.htm:2: German (0007, 0007-de.po): missing translation of msgid \"No\""}},
      {"empty",
       "msgid \"Yes\"\nmsgstr \"\"\nmsgid \"No\"\nmsgstr \"Nein\"\n",
       &de,
       {"empty translation", "\"Yes\""}},
      {"fuzzy", "#, fuzzy\nmsgid \"Yes\"\nmsgstr \"Ja\"\nmsgid \"No\"\nmsgstr \"Nein\"\n", &de, {"fuzzy"}},
      {"no key letter",
       "msgid \"Yes\"\nmsgstr \"Ja\"\nmsgid \"No\"\nmsgstr \"Aus\"\n",
       &de,
       {"label \"Aus\" has no letter 'N' for the access key of no"}},
      {"not in code page",
       "msgid \"Yes\"\nmsgstr \"\xE6\x97\xA5\"\nmsgid \"No\"\nmsgstr \"Nein\"\n",
       &de,
       {"German (0007", "translation of \"Yes\"", "U+65E5", "CP1252"}},
      {"not in shift_jis",
       "msgid \"Yes\"\nmsgstr \"J\xC3\xA4\"\nmsgid \"No\"\nmsgstr \"(N)\"\n",
       &langs[3],
       {"Japanese (0411", "U+00E4", "CP932"}},
  };
  for (const Case& c : cases) {
    Catalog cat = catalog(c.po);
    std::string out, error;
    EXPECT_FALSE(render(t, *c.lang, &cat, out, error)) << c.name;
    for (const std::string& part : c.message_parts)
      EXPECT_NE(error.find(part), std::string::npos) << c.name << ": " << error;
  }
  // English pages are plain ASCII: a msgid outside it is a fault of the template.
  Template accented = parse_ok("{{Caf\xC3\xA9}}");
  std::string out, error;
  EXPECT_FALSE(render(accented, langs[2], nullptr, out, error));
  EXPECT_NE(error.find("ASCII"), std::string::npos) << error;
}

TEST(Render, ResourceTemplatesBecomeRcStringLiterals) {
  struct Case {
    const char* utf8;
    const char* literal;
  };
  const Case cases[] = {
      {"Ketrel Lumatap Button Settings", "\"Ketrel Lumatap Button Settings\""},
      {"say \"hi\" \\ now", "\"say \"\"hi\"\" \\\\ now\""},
      {"Schaltfl\xC3\xA4"
       "che 1",
       "L\"Schaltfl\\x00e4che 1\""},
      {"\xE3\x83\x9C\xE3\x82\xBF\xE3\x83\xB3", "L\"\\x30dc\\x30bf\\x30f3\""},
      {"\xF0\x9F\x98\x80\"", "L\"\\xd83d\\xde00\"\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(rc_string_literal(c.utf8), c.literal) << c.utf8;
}
