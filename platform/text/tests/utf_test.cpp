#include "text/utf.h"

#include <gtest/gtest.h>

namespace {

using lumatap::utf::to_utf16;
using lumatap::utf::to_utf16_strict;
using lumatap::utf::to_utf8;

struct Utf8Case {
  const char* name;
  std::string bytes;
  bool valid;
  std::u16string lenient;  // what to_utf16 makes of it
};

TEST(Utf, StrictDecodingRefusesWhatIsNotUtf8AndLenientReplacesIt) {
  const Utf8Case cases[] = {
      {"ascii", "Mail", true, u"Mail"},
      {"two, three and four bytes", "\xC3\xA4\xE3\x83\xA1\xF0\x9F\x93\xA7", true, u"\u00E4\u30E1\U0001F4E7"},
      {"overlong slash", "a\xC0\xAF", false, u"a\uFFFD\uFFFD"},
      {"lead byte C1", "\xC1\xBF", false, u"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x9F\xBF", false, u"\uFFFD\uFFFD\uFFFD"},
      {"lead byte F5", "\xF5\x80\x80\x80", false, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", false, u"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"cut short", "x\xE3\x83", false, u"x\uFFFD\uFFFD"},
      {"lone continuation", "\x80z", false, u"\uFFFDz"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lumatap::utf::is_valid(c.bytes), c.valid) << c.name;
    EXPECT_EQ(to_utf16_strict(c.bytes).has_value(), c.valid) << c.name;
    EXPECT_EQ(to_utf16(c.bytes), c.lenient) << c.name;
  }
  EXPECT_EQ(to_utf16(static_cast<const char*>(nullptr)), u"");
}

TEST(Utf, Utf16RoundTripsAndALoneSurrogateBecomesTheReplacement) {
  std::u16string text = u"Caf\u00E9 \u30E1\u30FC\u30EB \U0001F4E7";
  EXPECT_EQ(to_utf16(to_utf8(text)), text);
  EXPECT_EQ(to_utf8(u"a\xD800" u"b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(to_utf8(u"\xDC00"), "\xEF\xBF\xBD");
  EXPECT_EQ(to_utf8(std::u16string(u"end\xD83D")), "end\xEF\xBF\xBD");
}

}  // namespace
