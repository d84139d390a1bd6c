#include "recommended_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using lumatap::recommendations::Entry;
using lumatap::recommendations::Kind;
using lumatap::recommendations::kMaxEntries;
using lumatap::recommendations::kMaxFieldBytes;
using lumatap::recommendations::kMaxFileBytes;
using lumatap::recommendations::parse_list;

struct Case {
  const char* name;
  std::string content;
  std::vector<Entry> expected;
};

TEST(RecommendedList, ParsesOrRejectsWholeFiles) {
  const Case cases[] = {
      {"empty file", "", {}},
      {"comments and blank lines only", "# list\n\n\r\n#web\tx\ty\n", {}},
      {"kinds in file order",
       "web\tNews\thttps://news.example/\napp\tCalculator\tZ:\\usr\\bin\\calc\nweb\tMail\thttps://"
       "mail.example/",
       {{Kind::web, u"News", u"https://news.example/"},
        {Kind::app, u"Calculator", u"Z:\\usr\\bin\\calc"},
        {Kind::web, u"Mail", u"https://mail.example/"}}},
      {"kind without regard to case",
       "WEB\tA\tB\nApp\tC\tD\n",
       {{Kind::web, u"A", u"B"}, {Kind::app, u"C", u"D"}}},
      {"CR LF line ends and a byte-order mark",
       "\xEF\xBB\xBFweb\tA\tB\r\napp\tC\tD\r\n",
       {{Kind::web, u"A", u"B"}, {Kind::app, u"C", u"D"}}},
      {"UTF-8 titles, spaces kept",
       "web\tCaf\xC3\xA9  \xE6\x97\xA5\xF0\x9F\x98\x80\thttps://x/ a b\n",
       {{Kind::web, u"Caf\u00E9  \u65E5\U0001F600", u"https://x/ a b"}}},
      {"markup stays text",
       "web\t<b>&amp;</b>\tjavascript:alert(1)\n",
       {{Kind::web, u"<b>&amp;</b>", u"javascript:alert(1)"}}},
      {"a line with two fields", "web\tA\tB\nweb\tonly title\n", {}},
      {"a line with four fields", "web\tA\tB\tC\n", {}},
      {"an unknown kind", "web\tA\tB\ngame\tC\tD\n", {}},
      {"an empty title", "web\t\tB\n", {}},
      {"an empty target", "web\tA\t\n", {}},
      {"a NUL byte", std::string("web\tA\0x\tB\n", 11), {}},
      {"another control character", "web\tA\x01\tB\n", {}},
      {"a stray continuation byte", "web\tA\x80\tB\n", {}},
      {"an overlong encoding", "web\t\xC0\xAF\tB\n", {}},
      {"an encoded surrogate", "web\t\xED\xA0\x80\tB\n", {}},
      {"a sequence cut at the end", "web\tA\tB\xE6\x97", {}},
      {"a comment that does not start the line", " # web\tA\tB\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_list(c.content), c.expected) << c.name;
}

TEST(RecommendedList, Bounds) {
  std::string longest(kMaxFieldBytes, 'x');
  EXPECT_EQ(parse_list("web\t" + longest + "\tB\n").size(), 1u);
  EXPECT_TRUE(parse_list("web\t" + longest + "x\tB\n").empty());
  EXPECT_TRUE(parse_list("web\tA\t" + longest + "x\n").empty());

  std::string many;
  for (std::size_t i = 0; i < kMaxEntries; ++i) many += "app\tA\tB\n";
  EXPECT_EQ(parse_list(many).size(), kMaxEntries);
  EXPECT_TRUE(parse_list(many + "app\tA\tB\n").empty());

  std::string padded = "web\tA\tB\n#" + std::string(kMaxFileBytes - 9, 'c');
  ASSERT_EQ(padded.size(), kMaxFileBytes);
  EXPECT_EQ(parse_list(padded).size(), 1u);
  EXPECT_TRUE(parse_list(padded + "c").empty());
}

}  // namespace
