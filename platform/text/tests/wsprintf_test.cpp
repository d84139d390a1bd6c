#include "text/wsprintf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

struct FormatCase {
  const char* expected;
  std::function<int(char*)> format;
};

TEST(Wsprintf, FormatsLikeThePlatform) {
  const FormatCase cases[] = {
      {"1.0", [](char* b) { return wsprintfA(b, "%d.%d", 1, 0); }},
      {"1.10", [](char* b) { return wsprintfA(b, "%d.%d", 1, 10); }},
      {"-42|42", [](char* b) { return wsprintfA(b, "%d|%u", -42, 42u); }},
      {"4294967295", [](char* b) { return wsprintfA(b, "%u", 0xFFFFFFFFu); }},
      {"ff FF", [](char* b) { return wsprintfA(b, "%x %X", 255, 255); }},
      {"0000ff", [](char* b) { return wsprintfA(b, "%06x", 255); }},
      {"   12|12   |", [](char* b) { return wsprintfA(b, "%5d|%-5d|", 12, 12); }},
      {"-0012", [](char* b) { return wsprintfA(b, "%05d", -12); }},
      {"007", [](char* b) { return wsprintfA(b, "%.3d", 7); }},
      {"x=A", [](char* b) { return wsprintfA(b, "x=%c", 'A'); }},
      {"[abc][ab]", [](char* b) { return wsprintfA(b, "[%s][%.2s]", "abc", "abc"); }},
      {"-7 7", [](char* b) { return wsprintfA(b, "%ld %lu", static_cast<LONG>(-7), static_cast<ULONG>(7)); }},
      {"100%", [](char* b) { return wsprintfA(b, "%d%%", 100); }},
      {"  hi", [](char* b) { return wsprintfA(b, "%4s", "hi"); }},
  };
  for (const auto& c : cases) {
    char buffer[1024];
    int n = c.format(buffer);
    EXPECT_STREQ(buffer, c.expected);
    EXPECT_EQ(n, static_cast<int>(std::string(c.expected).size())) << c.expected;
  }
}

TEST(Wsprintf, NeverWritesMoreThan1024Bytes) {
  std::string big(3000, 'x');
  char buffer[1100];
  std::memset(buffer, '#', sizeof buffer);
  int n = wsprintfA(buffer, "%s%s", big.c_str(), big.c_str());
  EXPECT_EQ(n, 1023);
  EXPECT_EQ(buffer[1023], '\0');
  EXPECT_EQ(buffer[1024], '#');
}

TEST(LstrFunctions, CopyCompareAndMeasure) {
  char buffer[8];
  EXPECT_EQ(lstrlenA(nullptr), 0);
  EXPECT_EQ(lstrlenA("abc"), 3);
  lstrcpynA(buffer, "abcdefghij", 5);
  EXPECT_STREQ(buffer, "abcd");
  lstrcpyA(buffer, "ab");
  lstrcatA(buffer, "cd");
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(lstrcmpA("abc", "abd"), -1);
  EXPECT_EQ(lstrcmpA("b", "a"), 1);
  EXPECT_EQ(lstrcmpiA("Refresh", "REFRESH"), 0);
  EXPECT_NE(lstrcmpA("Refresh", "REFRESH"), 0);
}

}  // namespace
