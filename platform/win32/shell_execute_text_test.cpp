// The shell's text rules: command lines, Internet shortcut files, addresses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32/shell_execute.h"

namespace {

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
  auto args = lumatap::split_command_line("\"" + big + "\" tail");
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(args[0].size(), big.size());
}

TEST(InternetShortcut, FindsTheAddressInItsSection) {
  struct Case {
    const char* text;
    std::optional<std::string> url;
  };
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
  EXPECT_FALSE(lumatap::is_web_address("C:\\x"));
  EXPECT_FALSE(lumatap::is_web_address("file:///bin/sh"));
  EXPECT_FALSE(lumatap::is_web_address("javascript:alert(1)"));
  EXPECT_FALSE(lumatap::is_web_address("readme.txt"));
}

}  // namespace
