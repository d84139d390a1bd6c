// The shortcut's file name never leaves the Programs folder.
#include <gtest/gtest.h>

#include "ShortcutName.h"

namespace {

TEST(ShortcutName, KeepsOnlyTheLastPathComponent) {
  struct Case {
    const char* name;
    UINT code_page;
    const char* want;
  };
  const Case cases[] = {
      {"Lumatap Button Support", 1252, "Lumatap Button Support"},
      {"", 1252, ""},
      {"..\\..\\evil", 1252, "evil"},
      {"a/b", 1252, "b"},
      {"x\\y\\z", 1252, "z"},
      {"C:\\Windows\\evil", 1252, "evil"},
      {"\\\\server\\share\\evil", 1252, "evil"},
      {"trailing\\", 1252, ""},
      {"..", 1252, ""},
      {".", 1252, ""},
      {"...", 1252, ""},
      {"a\\..", 1252, ""},
      {"..name", 1252, "..name"},
      {"Gr\xFC\xDF"
       "e",
       1252,
       "Gr\xFC\xDF"
       "e"},
      // 0x5C is a trail byte of the second character here, not a separator.
      {"\x83\x7B\x95\x5C", 932, "\x83\x7B\x95\x5C"},
      {"\x95\x5C\\x", 932, "x"},
      {"\x95\x5C", 1252, ""},  // in 1252 the same byte is a separator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShortcutNameFromString(c.name, c.code_page), c.want);
  }
  EXPECT_EQ(ShortcutNameFromString(nullptr, 1252), "");
}

}  // namespace
