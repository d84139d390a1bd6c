// The path splitting rule, byte by byte in the ANSI code page.
#include <gtest/gtest.h>

#include "PathSplit.h"

namespace {

struct SplitCase {
  const char* path;
  UINT cp;
  const char* drive;
  const char* dir;
  const char* name;
  const char* ext;
};

TEST(SplitPath, CutsIntoDriveDirectoryNameAndExtension) {
  const SplitCase cases[] = {
      {"C:\\Program Files\\App\\app.exe", 1252, "C:", "\\Program Files\\App\\", "app", ".exe"},
      {"C:\\dir.old\\readme", 1252, "C:", "\\dir.old\\", "readme", ""},
      {"archive.tar.gz", 1252, "", "", "archive.tar", ".gz"},
      {"D:file.txt", 1252, "D:", "", "file", ".txt"},
      {"C:\\dir\\", 1252, "C:", "\\dir\\", "", ""},
      {".profile", 1252, "", "", "", ".profile"},
      {"", 1252, "", "", "", ""},
      {"C:", 1252, "C:", "", "", ""},
      {"a/b\\c.d/e", 1252, "", "a/b\\c.d/", "e", ""},
      {"\\\\\\", 1252, "", "\\\\\\", "", ""},
      {"...", 1252, "", "", "..", "."},
      {"x:", 1252, "x:", "", "", ""},
      {":x", 1252, "", "", ":x", ""},
      // 0x95 0x5C is one character in code page 932: its trail byte is no separator.
      {"C:\\a\\\x95\x5C"
       "b.txt",
       932, "C:", "\\a\\",
       "\x95\x5C"
       "b",
       ".txt"},
      {"C:\\a\\\x95\x5C"
       "b.txt",
       1252, "C:", "\\a\\\x95\\", "b", ".txt"},
      // A lead byte hides a following dot too, in 936 and 950 alike.
      {"\x81.x", 936, "", "", "\x81.x", ""},
      {"\xA4\\name.c", 950, "", "", "\xA4\\name", ".c"},
      // A lead byte as the very last byte.
      {"dir\\\x95", 932, "", "dir\\", "\x95", ""},
  };
  for (const auto& c : cases) {
    SplitPathParts p = SplitPath(c.path, c.cp);
    EXPECT_EQ(p.drive, c.drive) << c.path << " cp " << c.cp;
    EXPECT_EQ(p.dir, c.dir) << c.path << " cp " << c.cp;
    EXPECT_EQ(p.name, c.name) << c.path << " cp " << c.cp;
    EXPECT_EQ(p.ext, c.ext) << c.path << " cp " << c.cp;
  }
}

TEST(SplitPath, PartsAreCutTo255Bytes) {
  std::string long_dir = "\\" + std::string(300, 'd') + "\\";
  std::string long_name(300, 'n');
  std::string long_ext = "." + std::string(300, 'e');
  SplitPathParts p = SplitPath("C:" + long_dir + long_name + long_ext, 1252);
  EXPECT_EQ(p.dir, long_dir.substr(0, 255));
  EXPECT_EQ(p.name, long_name.substr(0, 255));
  EXPECT_EQ(p.ext, long_ext.substr(0, 255));
  EXPECT_EQ(p.drive, "C:");
}

}  // namespace
