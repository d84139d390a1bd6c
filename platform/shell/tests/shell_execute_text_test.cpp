// The shell's text rules: command lines, Internet shortcut files, addresses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/shell_execute.h"

namespace {

// An empty list and a list with one empty string are different results: a line of blanks gives no
// argument at all, while two quotes with nothing between them give one empty argument.
struct SplitCase {
  const char* line;
  std::vector<std::string> args;
};

TEST(SplitCommandLine, FollowsThePlatformQuotingRules) {
  const SplitCase cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"a b  c", {"a", "b", "c"}},
      {"\"a b\" c", {"a b", "c"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\"", {""}},
      {"a \"\" b", {"a", "", "b"}},
      {"C:\\dir\\file", {"C:\\dir\\file"}},  // backslashes alone are literal
      {"\"C:\\dir\\\\\"", {"C:\\dir\\"}},    // 2n before a quote: n, quote groups
      {"a\\\"b", {"a\"b"}},                  // 2n+1: n and a literal quote
      {"a\\\\\\\"b", {"a\\\"b"}},            // three backslashes and a quote
      {"\"a\"\"b\"", {"a\"b"}},              // "" inside quotes
      {"\"unclosed arg", {"unclosed arg"}},
      {"x;y & z|w $(rm)", {"x;y", "&", "z|w", "$(rm)"}},  // no shell meaning anywhere
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lumatap::split_command_line(c.line), c.args) << c.line;
  }
}

TEST(SplitCommandLine, LongArgumentStaysWhole) {
  std::string big(100 * 1024, 'x');
  // The quotes group the text but are not part of it, so the first argument must have 102400
  // characters, not 102402, and the text after the blank must still come out as the second.
  auto args = lumatap::split_command_line("\"" + big + "\" tail");
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(args[0].size(), big.size());
}

TEST(InternetShortcut, FindsTheAddressInItsSection) {
  struct Case {
    const char* text;
    std::optional<std::string> url;
  };
  // Section and key names match in any case, and blanks around the equals sign and the value are
  // dropped. An address counts only under a properly closed section heading, so a URL line before
  // it, in another section or behind a semicolon gives nullopt.
  const Case cases[] = {
      {"[InternetShortcut]\r\nURL=https://example.org/\r\n", "https://example.org/"},
      {"[DEFAULT]\nBASEURL=x\n[InternetShortcut]\nIconIndex=0\n url = http://a/b \n", "http://a/b"},
      {"[internetshortcut]\nurl=mailto:a@b", "mailto:a@b"},
      {"URL=http://outside/\n[Other]\nURL=http://other/\n", std::nullopt},
      {"[InternetShortcut\nURL=http://x/\n", std::nullopt},
      {"[InternetShortcut]\n;URL=http://comment/\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(lumatap::internet_shortcut_url(c.text), c.url) << c.text;
}

TEST(WebAddress, KnowsTheFourSchemes) {
  EXPECT_TRUE(lumatap::is_web_address("http://x"));
  EXPECT_TRUE(lumatap::is_web_address("HTTPS://x"));
  EXPECT_TRUE(lumatap::is_web_address("mailto:a@b"));
  EXPECT_TRUE(lumatap::is_web_address("ftp://x"));
  // A colon is not enough to make an address: drive letters, file: and javascript: have one too
  // and must be turned down.
  EXPECT_FALSE(lumatap::is_web_address("C:\\x"));
  EXPECT_FALSE(lumatap::is_web_address("file:///bin/sh"));
  EXPECT_FALSE(lumatap::is_web_address("javascript:alert(1)"));
  EXPECT_FALSE(lumatap::is_web_address("readme.txt"));
}

// A guess needs the whole prefix with its dot, something after it, and no blank or backslash in
// the text. The scheme is put in front and the typed letters keep their case.
TEST(WebAddress, GuessesTheSchemeOfWhatIsTypedWithoutIt) {
  struct Case {
    const char* text;
    std::optional<std::string> address;
  } cases[] = {
      {"www.example.org", "http://www.example.org"},
      {"WWW.Example.org/news?q=1", "http://WWW.Example.org/news?q=1"},
      {"ftp.example.org", "ftp://ftp.example.org"},
      {"www.", std::nullopt},
      {"example.org", std::nullopt},  // could as well be a file's name
      {"www.example.org -q", std::nullopt},
      {"www.dir\\file", std::nullopt},
      {"wwwx.example.org", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(lumatap::guessed_web_address(c.text), c.address) << c.text;
}

TEST(CommandText, CutsBeforeTheLastBlankButNeverInsideADoubleByteCharacter) {
  struct Case {
    unsigned cp;
    std::string text;
    bool cut;
    std::string rest;
  } cases[] = {
      {1252, "a b c", true, "a b"},
      {1252, "abc", false, "abc"},
      {1252, " a", true, ""},
      // 0x81 0x20 is one character in 932: its trail byte is no blank.
      {932, "a \x81\x20", true, "a"},
      {932, "\x81\x20", false, "\x81\x20"},
      {1252, "a \x81\x20", true, "a \x81"},
  };
  for (const Case& c : cases) {
    // The function shortens its argument in place, so each case works on a copy. When it returns
    // false the text must be unchanged. The code page decides where a blank is: the bytes 61 20 81
    // 20 lose only the last one in 1252, but are cut to "a" in 932.
    std::string text = c.text;
    EXPECT_EQ(lumatap::cut_before_last_blank(text, c.cp), c.cut) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
}

}  // namespace
