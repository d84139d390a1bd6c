// The shell link format: layout of what we write, round trips, damaged files,
// and saving through a temporary file.
#include "shell/shelllink_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/errors.h"
#include "temp_prefix.h"

namespace fs = std::filesystem;
using lumatap::ShellLinkData;

namespace {

// Reads four bytes, low byte first, whatever the byte order of the machine. The top byte is
// widened before the shift because a byte of 0x80 or more, promoted to int, would run into the
// sign bit. The caller must keep at + 3 inside the vector.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
// The counterpart of u32: it overwrites four bytes in place, low byte first, and never grows the
// vector.
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Sets every text field, so that each optional string appears in the file. The layout test repeats
// the attributes, size, icon index and flags as literal numbers, so a change here must be made
// there too.
ShellLinkData full_link() {
  ShellLinkData link;
  link.target = "C:\\Program Files\\Ketrel\\Lumatap Button Support\\Vantrel.exe";
  link.arguments = "/SHOW_CONFIGURATION";
  link.icon_location = link.target;
  link.working_dir = "C:\\Program Files";
  link.description = "Button support";
  link.icon_index = 0;
  link.file_attributes = 0x20;
  link.write_time = 0x01D9000011112222ull;
  link.file_size = 12345;
  return link;
}

TEST(ShellLinkFormat, HeaderAndLinkInfoLayout) {
  std::vector<std::uint8_t> b = lumatap::write_shell_link(full_link(), 1252);
  // More than 76 + 36 bytes must be there before the fixed offsets below are read, since u32 does
  // not check them.
  ASSERT_GT(b.size(), 0x4Cu + 0x24u);
  EXPECT_EQ(u32(b, 0), 0x4Cu);
  const std::uint8_t clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  EXPECT_EQ(std::memcmp(b.data() + 4, clsid, 16), 0);
  DWORD flags = u32(b, 20);
  // The comparison is exact, 0xF6 in all: a target with a drive letter goes into LinkInfo, so the
  // relative path bit must stay clear, and so must the item list bit.
  EXPECT_EQ(flags, lumatap::kLinkHasLinkInfo | lumatap::kLinkHasName | lumatap::kLinkHasWorkingDir |
                       lumatap::kLinkHasArguments | lumatap::kLinkHasIconLocation | lumatap::kLinkIsUnicode);
  EXPECT_EQ(u32(b, 24), 0x20u);
  EXPECT_EQ(u32(b, 52), 12345u);
  EXPECT_EQ(u32(b, 56), 0u);  // icon index
  EXPECT_EQ(u32(b, 60), 1u);  // SW_SHOWNORMAL
  // LinkInfo: the larger header, volume and the ANSI local base path.
  std::size_t li = 0x4C;
  EXPECT_EQ(u32(b, li + 4), 0x24u);
  EXPECT_EQ(u32(b, li + 8), 1u);
  // Offsets stored in LinkInfo count from its own start, not from the start of the file, so li is
  // added to each one.
  std::size_t volume = li + u32(b, li + 12);
  EXPECT_EQ(u32(b, volume + 4), 3u);  // fixed drive
  const char* base = reinterpret_cast<const char*>(b.data() + li + u32(b, li + 16));
  EXPECT_STREQ(base, full_link().target.c_str());
  EXPECT_EQ(b[li + u32(b, li + 24)], 0);  // empty common path suffix
  // The extra data ends with the terminal block.
  EXPECT_EQ(u32(b, b.size() - 4), 0u);
}

TEST(ShellLinkFormat, RoundTrips) {
  struct Case {
    const char* what;
    ShellLinkData link;
    UINT code_page;
  };
  // Without a drive letter the target travels as the relative path string, so this case takes the
  // other way through writer and reader.
  ShellLinkData relative;
  relative.target = "\\Ketrel\\Lumatap Button Support\\Vantrel.exe";
  relative.arguments = "/SHOW_CONFIGURATION";
  ShellLinkData negative_icon = full_link();
  // The field is 32 bits wide, so -3 is stored as 0xFFFFFFFD and must come back signed.
  negative_icon.icon_index = -3;
  negative_icon.hotkey = 0x0241;
  negative_icon.show_command = 7;
  ShellLinkData latin = full_link();
  // The literal is split because a hex escape takes every hex digit that follows: written in one
  // piece, the e would become part of the escape for 0xDF.
  latin.target =
      "C:\\Programme\\Gr\xFC\xDF"
      "e\\V.exe";  // 1252
  latin.description = "\xC0 la carte";
  ShellLinkData japanese = full_link();
  // The byte 0x5C is also the backslash, so code that looked for separators byte by byte would
  // split the path inside a character.
  japanese.target = "C:\\\x93\xFA\x96\x7B\x8C\xEA\\\x95\x5C.exe";  // 932, a trail byte 0x5C
  japanese.arguments = "\x83\x65\x83\x58\x83\x67";
  const Case cases[] = {
      {"everything", full_link(), 1252},
      {"nothing at all", ShellLinkData{}, 1252},
      {"root-relative target", relative, 1252},
      {"negative icon index, hot key, show command", negative_icon, 1252},
      {"code page 1252 text", latin, 1252},
      {"code page 932 text", japanese, 932},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes = lumatap::write_shell_link(c.link, c.code_page);
    auto back = lumatap::parse_shell_link(bytes, c.code_page);
    ASSERT_TRUE(back.has_value());
    // The defaulted operator== compares all fields, so a field added to the struct is covered here
    // as soon as a case sets it.
    EXPECT_EQ(*back, c.link);
  }
}

TEST(ShellLinkFormat, RelativeTargetHasNoLinkInfo) {
  ShellLinkData link;
  link.target = "\\Ketrel\\Vantrel.exe";
  std::vector<std::uint8_t> b = lumatap::write_shell_link(link, 1252);
  // Empty texts get no flag and no string, which leaves exactly two bits, 0x88.
  EXPECT_EQ(u32(b, 20), lumatap::kLinkHasRelativePath | lumatap::kLinkIsUnicode);
}

TEST(ShellLinkFormat, UnicodeBasePathWinsOverAnsi) {
  // A writer in another code page: the Unicode copy of the path is what counts.
  ShellLinkData link = full_link();
  link.target =
      "C:\\Gr\xFC\xDF"
      "e.exe";
  std::vector<std::uint8_t> b = lumatap::write_shell_link(link, 1252);
  std::size_t base = 0x4C + u32(b, 0x4C + 16);
  // Index 5 of the path is the 0xFC after "C:\Gr". A reader that took the ANSI copy would return
  // an X there.
  b[base + 5] = 'X';  // spoil the ANSI copy
  auto back = lumatap::parse_shell_link(b, 1252);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->target, link.target);
}

TEST(ShellLinkFormat, SkipsItemIdListAndReadsAnsiStrings) {
  // Header with an item list and ANSI (not Unicode) string data, built by hand.
  std::vector<std::uint8_t> b = lumatap::write_shell_link(ShellLinkData{}, 1252);
  // Keeps only the 76-byte header, whose size field and class id are already right, and drops what
  // the writer put after it.
  b.resize(0x4C);
  // Replaces all the flags. With the Unicode bit clear, the string counts below are counts of
  // single bytes.
  put32(b, 20, lumatap::kLinkHasTargetIdList | lumatap::kLinkHasArguments | lumatap::kLinkHasRelativePath);
  const std::uint8_t idlist[] = {6, 0, 4, 0, 0xAA, 0xBB, 0, 0};
  // The leading 6 counts the bytes after itself, so the reader has to step over 8 bytes to reach
  // the strings.
  b.insert(b.end(), std::begin(idlist), std::end(idlist));
  const char rel[] = "\x05\0..\\a\xE9";
  // Two bytes of count and five of text. The literal's own closing zero is left out because these
  // strings are counted, not terminated. The relative path has to come before the arguments, the
  // order the format fixes.
  b.insert(b.end(), rel, rel + 7);
  const char args[] = "\x02\0-x";
  b.insert(b.end(), args, args + 4);
  b.insert(b.end(), 4, 0);
  auto back = lumatap::parse_shell_link(b, 1252);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->target, "..\\a\xE9");
  EXPECT_EQ(back->arguments, "-x");
}

TEST(ShellLinkFormat, RefusesDamagedFiles) {
  const std::vector<std::uint8_t> good = lumatap::write_shell_link(full_link(), 1252);
  ASSERT_TRUE(lumatap::parse_shell_link(good, 1252));
  // Every cut before the terminal block loses a part that the flags promise.
  for (std::size_t n = 0; n + 4 < good.size(); ++n) {
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(lumatap::parse_shell_link(cut, 1252)) << "cut at " << n;
  }
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  };
  const std::size_t li = 0x4C;
  // Each case spoils one 32-bit field of a good file. The very large offsets also catch checks
  // that add in 32 bits: 0xFFFFFFF0 + 0x20 wraps to 0x10 and would look in range. Flags of 0xFF
  // add an item list to the 0xF6 written, so LinkInfo's bytes are taken for that list.
  const Case cases[] = {
      {"header size", 0, 0x4D},
      {"class id", 4, 0x12345678},
      {"LinkInfo size past the end", li, 0x7FFFFFF0},
      {"LinkInfo size below its header", li, 8},
      {"LinkInfo header larger than LinkInfo", li + 4, 0x1000},
      {"volume offset past LinkInfo", li + 12, 0xFFFFFFF0},
      {"local base path past LinkInfo", li + 16, 0xFFFF},
      {"common suffix past LinkInfo", li + 24, 0xFFFFFFFF},
      {"Unicode base path past LinkInfo", li + 28, 0x10000},
      {"flags promise an item list", 20, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bad = good;
    put32(bad, c.at, c.value);
    EXPECT_FALSE(lumatap::parse_shell_link(bad, 1252));
  }
  // A base path whose zero is missing inside LinkInfo.
  std::vector<std::uint8_t> bad = good;
  std::size_t li_size = u32(good, li);
  std::size_t suffix = li + u32(good, li + 24);
  put32(bad, li + 28, 0);  // only the ANSI copy counts now
  // Fills from the ANSI path to the last byte of LinkInfo, li_size minus the path's offset. The
  // string data behind it does contain zeros, so a search for the terminator that ran past
  // LinkInfo would find one and accept the file.
  std::memset(bad.data() + li + u32(good, li + 16), 'A', li + li_size - (li + u32(good, li + 16)));
  (void)suffix;
  EXPECT_FALSE(lumatap::parse_shell_link(bad, 1252));
  // A string count larger than what is left.
  std::vector<std::uint8_t> long_string = good;
  // The string data begins right after LinkInfo with the count of the description. It becomes
  // 65535 characters, far more than the file holds.
  long_string[li + li_size] = 0xFF;
  long_string[li + li_size + 1] = 0xFF;
  EXPECT_FALSE(lumatap::parse_shell_link(long_string, 1252));
}

TEST(ShellLinkFormat, SeedsOfTheFuzzTargetParse) {
  // The seeds are our own writer's output and a few hand-made variants.
  int parsed = 0;
  for (const auto& e : fs::directory_iterator(LUMATAP_LNK_CORPUS)) {
    std::ifstream in(e.path(), std::ios::binary);
    // The extra parentheses around the first iterator keep this line from being read as a function
    // declaration.
    std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (lumatap::parse_shell_link(b, 1252)) ++parsed;
  }
  // Variants may be refused, so only a minimum is asked for.
  EXPECT_GE(parsed, 2);
}

// Gives the tests below a drive C of their own: the library gets DOS paths, while c() gives the
// Unix path for looking at the same files directly.
class ShellLinkFiles : public lumatap::test::TempPrefix {};

TEST_F(ShellLinkFiles, SaveWritesWholeFileAndOverwrites) {
  make_dirs("links");
  ShellLinkData link = full_link();
  ASSERT_EQ(lumatap::save_shell_link("C:\\LINKS\\a.lnk", link), 0u);
  link.arguments = "/other";
  ASSERT_EQ(lumatap::save_shell_link("C:\\links\\A.LNK", link), 0u);  // same file, case-insensitive
  std::vector<std::string> names;
  // Listing the real folder shows what a read through the DOS path could not: on a case-sensitive
  // file system a separate A.LNK would appear here as a second name.
  for (const auto& e : fs::directory_iterator(c("links"))) names.push_back(e.path().filename().string());
  ASSERT_EQ(names, std::vector<std::string>{"a.lnk"});  // no temporary file left behind
  auto back = lumatap::read_shell_link("C:\\links\\a.lnk");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->arguments, "/other");
  EXPECT_EQ(*back, link);
}

TEST_F(ShellLinkFiles, FailedSaveLeavesNothing) {
  EXPECT_EQ(lumatap::save_shell_link("C:\\missing\\a.lnk", full_link()), DWORD{ERROR_PATH_NOT_FOUND});
  // Saving must not create the missing parent folder.
  EXPECT_FALSE(fs::exists(c("missing")));
  make_dirs("ro");
  fs::permissions(c("ro"), fs::perms::owner_read | fs::perms::owner_exec);
  // Root can write despite the mode bits, so the save would succeed and the expected error would
  // never come.
  if (::access(c("ro").c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights that ignore permissions";
  EXPECT_EQ(lumatap::save_shell_link("C:\\ro\\a.lnk", full_link()), DWORD{ERROR_ACCESS_DENIED});
  fs::permissions(c("ro"), fs::perms::owner_all);
  EXPECT_TRUE(fs::is_empty(c("ro")));
}

TEST_F(ShellLinkFiles, ReadRefusesMissingAndDamagedFiles) {
  EXPECT_FALSE(lumatap::read_shell_link("C:\\none.lnk"));
  make_file("junk.lnk");
  EXPECT_FALSE(lumatap::read_shell_link("C:\\junk.lnk"));
}

TEST_F(ShellLinkFiles, TargetFileInfoFromTheFileSystem) {
  make_dirs("app");
  // The unnamed stream closes at the end of this statement, so all five bytes are in the file
  // before its size is asked for.
  std::ofstream(c("app/prog.exe")) << "12345";
  ShellLinkData link;
  link.target = "C:\\APP\\prog.exe";
  lumatap::fill_target_file_info(link);
  EXPECT_EQ(link.file_size, 5u);
  EXPECT_NE(link.write_time, 0u);
  EXPECT_NE(link.file_attributes, 0u);
  // The same link is used again with the first file's values still in it, so the zeros below prove
  // that they are cleared and not merely left unset.
  link.target = "C:\\app\\missing.exe";
  lumatap::fill_target_file_info(link);
  EXPECT_EQ(link.file_size, 0u);
  EXPECT_EQ(link.write_time, 0u);
}

}  // namespace
