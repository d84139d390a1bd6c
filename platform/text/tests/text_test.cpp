#include "text/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/errors.h"
#include "temp_dir.h"
#include "text/locale.h"

namespace {

std::u16string to_wide(UINT cp, const std::string& s, DWORD flags = 0) {
  int n = MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n), u'\0');
  if (n > 0) {
    EXPECT_EQ(n, MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), out.data(), n));
  }
  return out;
}

std::string to_ansi(UINT cp, const std::u16string& w, BOOL* used = nullptr, const char* def = nullptr) {
  int n = WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, def, used);
  std::string out(static_cast<size_t>(n), '\0');
  if (n > 0) {
    EXPECT_EQ(n, WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), out.data(), n, def, used));
  }
  return out;
}

struct RoundTrip {
  UINT cp;
  std::string ansi;
  std::u16string wide;
};

TEST(CodePages, ConvertBothWays) {
  const RoundTrip cases[] = {
      {1252, "Caf\xE9 \x80 \xC4\xD6\xDC\xDF", u"Café € ÄÖÜß"},
      {1252, "\x8A\x9C\x9F\x81\x8D", u"ŠœŸ\u0081\u008D"},
      {932, "\x95\x5C", u"表"},  // trail byte equal to a backslash
      {932, "C:\\\x95\x5C\\x", u"C:\\表\\x"},
      {932, "\x83\x4A\x83\x69 \xB1\xDF", u"カナ ｱﾟ"},  // full- and half-width kana
      {932, "\x82\xA0\x82\xA2", u"あい"},
      {936, "\xC4\xE3\xBA\xC3", u"你好"},
      {936, "\x80", u"€"},
      {950, "\xA4\xA4\xA4\xE5", u"中文"},
      {950, "\xA5\x5C", u"功"},
      {CP_UTF8, "\xE8\xA1\xA8 \xF0\x9F\x98\x80", u"表 \U0001F600"},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(testing::Message() << "code page " << c.cp << " text " << c.ansi);
    EXPECT_EQ(c.wide, to_wide(c.cp, c.ansi));
    BOOL used = TRUE;
    EXPECT_EQ(c.ansi, to_ansi(c.cp, c.wide, c.cp == CP_UTF8 ? nullptr : &used));
    if (c.cp != CP_UTF8) {
      EXPECT_FALSE(used);
    }
  }
}

TEST(CodePages, EveryByteOf1252RoundTrips) {
  for (int b = 1; b < 256; ++b) {
    std::string s(1, static_cast<char>(b));
    std::u16string w = to_wide(1252, s);
    ASSERT_EQ(1u, w.size()) << b;
    EXPECT_EQ(s, to_ansi(1252, w)) << b;
  }
}

TEST(CodePages, DoubleByteCharactersRoundTrip) {
  // Every valid pair must come back as the same bytes, or as the encoder's
  // preferred form of a character that has two.
  for (UINT cp : {932u, 936u, 950u}) {
    int checked = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      if (!IsDBCSLeadByteEx(cp, static_cast<BYTE>(lead))) continue;
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        WCHAR w[2];
        if (MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes, 2, w, 2) != 1) continue;
        std::string back = to_ansi(cp, std::u16string(w, 1));
        ASSERT_EQ(2u, back.size()) << cp << " " << lead << " " << trail;
        EXPECT_EQ(std::u16string(w, 1), to_wide(cp, back));
        ++checked;
      }
    }
    EXPECT_GT(checked, 7000) << cp;
  }
}

struct Lossy {
  UINT cp;
  std::u16string wide;
  const char* default_char;
  std::string expected;
};

TEST(CodePages, UnmappableCharactersBecomeTheDefaultChar) {
  const Lossy cases[] = {
      {1252, u"a表b", nullptr, "a?b"},        {1252, u"カ", "*", "*"}, {932, u"é", nullptr, "?"},
      {936, u"x\U0001F600y", nullptr, "x?y"},  // one character, one default char
      {950, u"\xD800z", nullptr, "?z"},        // lone surrogate
      {1252, u"\u0100", nullptr, "?"},
  };
  for (const Lossy& c : cases) {
    BOOL used = FALSE;
    EXPECT_EQ(c.expected, to_ansi(c.cp, c.wide, &used, c.default_char)) << c.cp;
    EXPECT_TRUE(used) << c.cp;
  }
}

TEST(CodePages, InvalidInput) {
  // An unpaired lead byte before the terminator must not swallow it.
  WCHAR w[4] = {1, 1, 1, 1};
  EXPECT_EQ(2, MultiByteToWideChar(932, 0, "\x95", -1, w, 4));
  EXPECT_EQ(u'?', w[0]);
  EXPECT_EQ(u'\0', w[1]);
  EXPECT_EQ(u"\uFFFDa", to_wide(CP_UTF8,
                                "\xC3"
                                "a"));
  SetLastError(0);
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                   "\xC3"
                                   "a",
                                   2, w, 4));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION), GetLastError());
  EXPECT_EQ(0, MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "\x85\x40", 2, w, 4));
  EXPECT_EQ(u"\uFFFD", to_wide(CP_UTF8, "\xED\xA0\x80").substr(0, 1));  // encoded surrogate
}

TEST(CodePages, BufferRules) {
  struct Case {
    UINT cp;
    const char* ansi;
    int len;
    int needed;
  };
  const Case cases[] = {
      {1252, "abc", -1, 4},  // -1 counts the zero
      {1252, "abc", 3, 3},
      {932,
       "\x95\x5C"
       "a",
       -1, 3},
      {CP_UTF8, "\xE8\xA1\xA8x", 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ansi);
    EXPECT_EQ(c.needed, MultiByteToWideChar(c.cp, 0, c.ansi, c.len, nullptr, 0));
    std::vector<WCHAR> buf(static_cast<size_t>(c.needed));
    EXPECT_EQ(c.needed, MultiByteToWideChar(c.cp, 0, c.ansi, c.len, buf.data(), c.needed));
    SetLastError(0);
    EXPECT_EQ(0, MultiByteToWideChar(c.cp, 0, c.ansi, c.len, buf.data(), c.needed - 1));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());

    std::u16string wide(buf.begin(), buf.end());
    int bytes = WideCharToMultiByte(c.cp, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                    nullptr);
    std::string out(static_cast<size_t>(bytes), '\0');
    SetLastError(0);
    EXPECT_EQ(0, WideCharToMultiByte(c.cp, 0, wide.data(), static_cast<int>(wide.size()), out.data(),
                                     bytes - 1, nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  }
  WCHAR w[8];
  char a[8];
  const struct {
    int result;
  } bad[] = {
      {MultiByteToWideChar(1252, 0, "a", 0, w, 8)},
      {MultiByteToWideChar(12345, 0, "a", 1, w, 8)},
      {MultiByteToWideChar(1252, 0, nullptr, 1, w, 8)},
      {WideCharToMultiByte(1252, 0, u"a", 0, a, 8, nullptr, nullptr)},
      {WideCharToMultiByte(54321, 0, u"a", 1, a, 8, nullptr, nullptr)},
  };
  for (const auto& b : bad) EXPECT_EQ(0, b.result);
  SetLastError(0);
  EXPECT_EQ(0, MultiByteToWideChar(1252, 0, "a", 0, w, 8));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST(CodePages, LeadBytes) {
  struct Case {
    UINT cp;
    BYTE byte;
    bool lead;
  };
  const Case cases[] = {
      {932, 0x5C, false},  {932, 0x80, false},     {932, 0x81, true}, {932, 0x9F, true},  {932, 0xA0, false},
      {932, 0xA1, false},  {932, 0xDF, false},     {932, 0xE0, true}, {932, 0xFC, true},  {932, 0xFD, false},
      {936, 0x80, false},  {936, 0x81, true},      {936, 0xFE, true}, {936, 0xFF, false}, {950, 0x80, false},
      {950, 0x81, true},   {950, 0xA4, true},      {950, 0xFE, true}, {950, 0xFF, false}, {1252, 0x81, false},
      {1252, 0xE0, false}, {CP_UTF8, 0xC3, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.lead ? TRUE : FALSE, IsDBCSLeadByteEx(c.cp, c.byte)) << c.cp << " " << int(c.byte);
}

// Sets the locale for the process and hides any registry override.
class AnsiCodePage : public testing::Test {
 protected:
  void use(const char* locale) {
    setenv("LC_ALL", locale, 1);
    lumatap::reload_locale();
  }
  void SetUp() override { setenv("LUMATAP_PREFIX", prefix_.path().c_str(), 1); }
  void TearDown() override {
    unsetenv("LC_ALL");
    lumatap::reload_locale();
  }
  lumatap::test::TempDir prefix_{"text"};
};

TEST_F(AnsiCodePage, CharUpperFollowsTheCodePage) {
  struct Case {
    const char* locale;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"de_DE",
       "stra\xDF"
       "e caf\xE9 \xFF \x9A\x9C\x9E \xF7",
       "STRA\xDF"
       "E CAF\xC9 \x9F \x8A\x8C\x8E \xF7"},
      {"ja_JP", "a\x83\x61z\x95\x5C", "A\x83\x61Z\x95\x5C"},  // trail byte 'a' stays
      {"ja_JP", "\xE9\x61", "\xE9\x61"},                      // lead byte 0xE9, not e-acute
      {"ja_JP", "\xB1x", "\xB1X"},                            // half-width kana is one byte
      {"zh_CN", "\xC4\x61q", "\xC4\x61Q"},
      {"zh_TW",
       "\xA4\x62"
       "b",
       "\xA4\x62"
       "B"},
  };
  for (const Case& c : cases) {
    use(c.locale);
    std::string s = c.in;
    EXPECT_EQ(s.data(), CharUpperA(s.data()));
    EXPECT_EQ(c.out, s) << c.locale;
  }
}

TEST_F(AnsiCodePage, CharUpperBuffStopsAtTheLength) {
  use("en_US");
  char s[] = "abcd";
  EXPECT_EQ(2u, CharUpperBuffA(s, 2));
  EXPECT_STREQ("ABcd", s);
  // A pointer below 64K carries one character.
  EXPECT_EQ(reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>('Q')),
            CharUpperA(reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>('q'))));
}

TEST_F(AnsiCodePage, HelpersUseTheSystemCodePage) {
  use("ja_JP");
  EXPECT_EQ(932u, GetACP());
  EXPECT_EQ(u"表", lumatap::ansi_to_wide("\x95\x5C"));
  EXPECT_EQ("\x95\x5C", lumatap::wide_to_ansi(u"表"));
  EXPECT_EQ("\xE8\xA1\xA8", lumatap::ansi_to_utf8("\x95\x5C"));
  EXPECT_EQ("\x95\x5C?", lumatap::utf8_to_ansi("\xE8\xA1\xA8\xC3\xA9"));  // é is lost
  use("fr_FR");
  EXPECT_EQ("\xE9t\xE9", lumatap::utf8_to_ansi("\xC3\xA9t\xC3\xA9"));
  EXPECT_EQ("\xC3\xA9t\xC3\xA9", lumatap::ansi_to_utf8("\xE9t\xE9"));
  EXPECT_EQ("\xE9", lumatap::utf8_to_ansi("\xC3\xA9", 1252));
  EXPECT_EQ("plain", lumatap::ansi_to_utf8("plain", 936));
}

}  // namespace
