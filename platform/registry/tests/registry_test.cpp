// The Reg* functions over hive files: values and their exact bytes, keys,
// the error codes callers test, other processes' changes, concurrent and
// killed writers, damaged hives.
#include "registry/registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "registry/hive.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Five names deep. RegCreateKeyExA makes the missing parents as well, so tests can create this key
// in an empty installation folder with one call.
const char* const kConfigure = "Software\\Ketrel\\Ketrel Lumatap Button Support\\Brisklet\\Configure";

class Registry : public ::testing::Test {
 protected:
  // The variable names the installation folder the Reg functions work in. gtest builds a new
  // fixture for each test, so each one gets its own folder and starts without hive files unless it
  // writes them itself.
  void SetUp() override { ::setenv("LUMATAP_PREFIX", prefix_.c_str(), 1); }
  void TearDown() override { ::unsetenv("LUMATAP_PREFIX"); }

  std::string system_reg() const { return prefix_ + "/system.reg"; }

  std::string file_text(const std::string& path) const {
    // Gives the raw bytes, including zeros and carriage returns. A file that can't be opened
    // yields an empty string, not a failure.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Replaces a file as another program would: a new file renamed over it.
  void replace_file(const std::string& path, const std::string& text) const {
    std::string tmp = path + ".other";
    // The stream is a temporary that closes at the end of this statement, so the whole text is in
    // the file before the rename. The new file lies beside the old one, which keeps the rename
    // within one file system, where it swaps the two in a single step.
    std::ofstream(tmp, std::ios::binary) << text;
    fs::rename(tmp, path);
  }

  HKEY create(HKEY root, const char* path) {
    // The caller owns the returned handle and has to close it. The check is EXPECT because ASSERT
    // can't be used in a function that returns a value.
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    return k;
  }
  void set(HKEY k, const char* name, DWORD type, const std::string& bytes) {
    EXPECT_EQ(RegSetValueExA(k, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
  }
  // The value's bytes read with the size query first, as callers do; "<missing>" when absent.
  std::string get(HKEY k, const char* name, DWORD* type = nullptr) {
    DWORD size = 0;
    // Any error gives "<missing>", not just an absent value. The tests that remove the whole hive
    // file rely on this, since they don't tell a lost key from a lost value.
    if (RegQueryValueExA(k, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS) return "<missing>";
    std::string out(size, '\0');
    DWORD got = size;
    EXPECT_EQ(RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(out.data()), &got),
              ERROR_SUCCESS);
    // Both queries must agree on the size. The buffer was made to the first answer, so a different
    // second answer would mean that the value changed or that one of the two paths miscounts.
    EXPECT_EQ(got, size);
    return out;
  }
  std::string get_path(HKEY root, const char* path, const char* name) {
    HKEY k = nullptr;
    // Opens a handle of its own for the one read, and opening checks the hive file. The result
    // therefore reflects the file as it is now, whatever older handles have seen.
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &k) != ERROR_SUCCESS) return "<no key>";
    std::string v = get(k, name);
    RegCloseKey(k);
    return v;
  }

  // Must stay declared before prefix_, which is initialised from it. Members are built in the
  // order of declaration and destroyed in reverse.
  lumatap::test::TempDir dir_{"registry"};
  std::string prefix_ = dir_.path().string();
};

struct Case {
  const char* label;
  DWORD type;
  std::string data;
};

// The label is also the value's name in the key, so labels must differ by more than case or one
// entry would overwrite another. The order counts too: the file is compared with this table index
// by index. An empty string means zero bytes, while "\0"s is empty text with its closing zero.
const Case kValues[] = {
    {"text", REG_SZ, "portable6\0"s},
    {"capitalised", REG_SZ, "Portable6\0"s},
    {"empty_text", REG_SZ, "\0"s},
    {"zero_bytes", REG_SZ, ""},
    {"no_closing_zero", REG_SZ, "desktopsmb"},
    {"long_text", REG_SZ, std::string(100, 'm') + '\0'},
    {"quotes_and_backslashes", REG_SZ, "C:\\Program Files\\\"x\"\\\0"s},
    {"ansi_and_line_breaks", REG_SZ, "\xE9t\xE9\r\nzwei\0"s},
    {"dword_one", REG_DWORD, "\x01\0\0\0"s},
    {"dword_zero", REG_DWORD, "\0\0\0\0"s},
    {"dword_three_bytes", REG_DWORD, "\x01\0\0"s},
    {"dword_five_bytes", REG_DWORD, "\x01\0\0\0\0"s},
    {"binary_all_bytes", REG_BINARY,
     [] {
       std::string s;
       for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
       return s;
     }()},
    {"binary_large", REG_BINARY, std::string(300000, '\x5a')},
    {"multi_sz", REG_MULTI_SZ, "a\0bb\0\0"s},
    {"expand_sz", REG_EXPAND_SZ, "%ProgramFiles%\\x\0"s},
    {"none_empty", REG_NONE, ""},
    {"qword", REG_QWORD, "\x01\x02\x03\x04\x05\x06\x07\x08"s},
    {"unknown_type", 0x7fff, "\xff"s},
};

TEST_F(Registry, EveryValueFormRoundTripsThroughTheApiAndTheHiveFile) {
  HKEY k = create(HKEY_LOCAL_MACHINE, kConfigure);
  for (const Case& c : kValues) set(k, c.label, c.type, c.data);
  for (const Case& c : kValues) {
    // Preset to a number that no entry uses, so a query that leaves the type unwritten can't pass
    // by luck.
    DWORD type = 0xdead;
    EXPECT_EQ(get(k, c.label, &type), c.data) << c.label;
    EXPECT_EQ(type, c.type) << c.label;
  }
  RegCloseKey(k);

  // The file alone holds them: another reader parses the same bytes.
  lumatap::hive::Document doc = lumatap::hive::parse(file_text(system_reg()));
  // Parsing the file directly goes around whatever tree the registry functions hold in memory.
  // Data that lived there alone would pass the loop above and fail here.
  EXPECT_EQ(doc.error_count, 0u);
  lumatap::hive::Key root;
  lumatap::hive::apply(doc, "HKEY_LOCAL_MACHINE", root);
  const lumatap::hive::Key* key = lumatap::hive::find_path(root, kConfigure);
  ASSERT_NE(key, nullptr);
  ASSERT_EQ(key->values.size(), std::size(kValues));
  for (std::size_t i = 0; i < std::size(kValues); ++i) {
    EXPECT_EQ(key->values[i].name, kValues[i].label);
    EXPECT_EQ(key->values[i].type, kValues[i].type) << kValues[i].label;
    EXPECT_EQ(key->values[i].data, kValues[i].data) << kValues[i].label;
  }
}

TEST_F(Registry, HandWrittenHiveLinesReadAsTheirBytes) {
  // The hive is written here before any registry call has run, so the folder has to be made by
  // hand.
  fs::create_directories(prefix_);
  std::ofstream(system_reg())
      << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\" << kConfigure
      << "]\n\"Machine Type\"=hex(1):70,6f,72,74\n\"Empty\"=hex(1):\n\"Use Portal\"=hex(4):"
         "01,00,00\n\"Text\"=\"a\\\\b\"\n";
  // The four bytes come back as four: no closing zero is added to text that has none, and the
  // three-byte number below is not padded to four. Callers can't count on a terminator and have to
  // go by the returned size.
  EXPECT_EQ(get_path(HKEY_LOCAL_MACHINE, kConfigure, "Machine Type"), "port");
  EXPECT_EQ(get_path(HKEY_LOCAL_MACHINE, kConfigure, "Empty"), "");
  EXPECT_EQ(get_path(HKEY_LOCAL_MACHINE, kConfigure, "Use Portal"), "\x01\0\0"s);
  EXPECT_EQ(get_path(HKEY_LOCAL_MACHINE, kConfigure, "Text"), "a\\b\0"s);
}

TEST_F(Registry, QueryFollowsTheSizeProtocolAndNeverOverflows) {
  HKEY k = create(HKEY_LOCAL_MACHINE, kConfigure);
  set(k, "Machine Type", REG_SZ, "portable6\0"s);

  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExA(k, "Machine Type", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  // Nine characters and the closing zero.
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(type, DWORD{REG_SZ});

  // Too small: the needed size comes back and the buffer is untouched.
  char buf[16];
  // The filler shows which bytes a call touched. After the short query all 16 are still '#'; after
  // the full one, 10 bytes of value are followed by 6 fillers.
  std::memset(buf, '#', sizeof buf);
  size = 4;
  EXPECT_EQ(RegQueryValueExA(k, "Machine Type", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(std::string(buf, 16), std::string(16, '#'));

  // Larger than needed: only the value's bytes are written.
  size = sizeof buf;
  EXPECT_EQ(RegQueryValueExA(k, "Machine Type", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(std::string(buf, 16), "portable6\0######"s);

  // A 32-bit read of a three-byte number fills from the low byte.
  set(k, "Use Portal", REG_DWORD, "\x01\0\0"s);
  // The call writes three bytes and leaves the fourth alone, so n has to start at 0 for its high
  // byte to be right. On a little-endian machine 01 00 00 then reads as 1.
  DWORD n = 0;
  size = sizeof n;
  EXPECT_EQ(RegQueryValueExA(k, "Use Portal", nullptr, nullptr, reinterpret_cast<BYTE*>(&n), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(size, 3u);
  set(k, "Use Portal", REG_DWORD, "\x01\0\0\0\0"s);
  // The last query left its own byte count in size, so it is set back to 4 here. The value now has
  // five bytes, and the call reports that instead of cutting it to fit.
  size = sizeof n;
  EXPECT_EQ(RegQueryValueExA(k, "Use Portal", nullptr, nullptr, reinterpret_cast<BYTE*>(&n), &size),
            ERROR_MORE_DATA);

  // Type only, and existence only.
  type = 0;
  EXPECT_EQ(RegQueryValueExA(k, "Use Portal", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD{REG_DWORD});
  EXPECT_EQ(RegQueryValueExA(k, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(k);
}

TEST_F(Registry, NamesMatchWithoutCaseAndKeepTheirCase) {
  HKEY k = create(HKEY_LOCAL_MACHINE, "Software\\MiXed\\Sub");
  set(k, "Machine Type", REG_SZ, "x\0"s);
  set(k, "MACHINE TYPE", REG_SZ, "y\0"s);  // the same value
  RegCloseKey(k);
  EXPECT_EQ(get_path(HKEY_LOCAL_MACHINE, "software\\mixed\\SUB", "machine type"), "y\0"s);

  HKEY parent = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &parent), ERROR_SUCCESS);
  char name[64];
  // On entry the buffer's size with room for the closing zero, on return the name's length without
  // it: 64 goes in, and 12 comes back for "Machine Type" below.
  DWORD len = sizeof name;
  ASSERT_EQ(RegEnumKeyExA(parent, 0, name, &len, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "MiXed");
  RegCloseKey(parent);

  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Mixed\\Sub", 0, KEY_READ, &k), ERROR_SUCCESS);
  len = sizeof name;
  DWORD type = 0;
  ASSERT_EQ(RegEnumValueA(k, 0, name, &len, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Machine Type");
  EXPECT_EQ(len, 12u);
  // Index 1 is already past the end: the two spellings set at the top made one value, which kept
  // the first spelling.
  EXPECT_EQ(RegEnumValueA(k, 1, name, &len, nullptr, &type, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(k);
}

TEST_F(Registry, OpenCreateAndDeleteKeys) {
  // Starts as a non-null value so that the check after the failed open proves that the call
  // cleared it.
  HKEY k = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kConfigure, 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(k, nullptr);

  DWORD how = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "A\\B\\C", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &how),
            ERROR_SUCCESS);
  EXPECT_EQ(how, DWORD{REG_CREATED_NEW_KEY});
  RegCloseKey(k);
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "a\\b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &how),
            ERROR_SUCCESS);
  EXPECT_EQ(how, DWORD{REG_OPENED_EXISTING_KEY});
  // Relative to an opened key.
  HKEY d = nullptr;
  ASSERT_EQ(RegCreateKeyExA(k, "D", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &d, &how), ERROR_SUCCESS);
  EXPECT_EQ(how, DWORD{REG_CREATED_NEW_KEY});
  RegCloseKey(d);

  // At this point A\B holds both C and D. It can be deleted only after the two are gone, which the
  // following lines do one by one, naming D in the other case.
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "A\\B"), ERROR_ACCESS_DENIED);  // has sub-keys
  EXPECT_EQ(RegDeleteKeyA(k, "C"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(k, "C"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(k, "d"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "A\\B"), ERROR_SUCCESS);
  // The handle still names the deleted key.
  EXPECT_EQ(RegSetValueExA(k, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2), ERROR_KEY_DELETED);
  EXPECT_EQ(RegQueryValueExA(k, "v", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  // The key is gone but its handle still has to be closed, and closing it succeeds. Reads and
  // writes through it report ERROR_KEY_DELETED, not the plain ERROR_FILE_NOT_FOUND that a new open
  // gets.
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "A\\B", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  // An empty sub-key names the key itself, here the root of the hive, which can't be deleted.
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);
}

TEST_F(Registry, EnumerationListsEverythingAndGuardsBuffers) {
  HKEY k = create(HKEY_CURRENT_USER, "E");
  for (const char* n : {"beta", "Alpha", "gamma"}) RegCloseKey(create(k, n));
  set(k, "one", REG_SZ, "1\0"s);
  set(k, "two", REG_BINARY, "\x02\x02"s);

  std::vector<std::string> names;
  char name[8];
  for (DWORD i = 0;; ++i) {
    // Reset on each pass because the call overwrites it with the name's length. Left alone, it
    // would be 4 after "beta", too little for "gamma", which needs 6.
    DWORD len = sizeof name;
    LONG r = RegEnumKeyExA(k, i, name, &len, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(r, ERROR_SUCCESS);
    names.emplace_back(name, len);
  }
  // Keys were created as beta, Alpha, gamma, so the index follows the sorted names and not the
  // order of creation.
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "gamma"}));

  char small[5];
  std::memset(small, '#', sizeof small);
  DWORD len = 5;  // "Alpha" needs six with its zero
  EXPECT_EQ(RegEnumKeyExA(k, 0, small, &len, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  EXPECT_EQ(std::string(small, 5), "#####");

  BYTE data[1];
  // The name fits its buffer but the one byte for data does not hold the two stored. The call
  // reports ERROR_MORE_DATA and gives the needed size; with no data buffer, as in the next call,
  // the same size comes back with success.
  DWORD data_size = sizeof data;
  len = sizeof name;
  DWORD type = 0;
  EXPECT_EQ(RegEnumValueA(k, 1, name, &len, nullptr, &type, data, &data_size), ERROR_MORE_DATA);
  EXPECT_EQ(data_size, 2u);
  data_size = 0;
  len = sizeof name;
  EXPECT_EQ(RegEnumValueA(k, 1, name, &len, nullptr, &type, nullptr, &data_size), ERROR_SUCCESS);
  EXPECT_STREQ(name, "two");
  EXPECT_EQ(type, DWORD{REG_BINARY});
  EXPECT_EQ(data_size, 2u);
  RegCloseKey(k);
}

TEST_F(Registry, DeleteValue) {
  HKEY k = create(HKEY_LOCAL_MACHINE, kConfigure);
  set(k, "a", REG_SZ, "1\0"s);
  set(k, "b", REG_SZ, "2\0"s);
  set(k, nullptr, REG_SZ, "default\0"s);
  // The other case removes the value, so the second attempt with the original spelling finds
  // nothing. A null name and an empty one both mean the default value, which the lines below use
  // interchangeably.
  EXPECT_EQ(RegDeleteValueA(k, "A"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(k, "a"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(get(k, "b"), "2\0"s);
  EXPECT_EQ(get(k, ""), "default\0"s);
  EXPECT_EQ(RegDeleteValueA(k, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(get(k, ""), "<missing>");
  RegCloseKey(k);
}

TEST_F(Registry, ClassesRootIsTheClassesKeyOfTheMachine) {
  // The size passed is 0, yet the text is stored whole with its closing zero: the length comes
  // from the string itself. The eight characters of C:\b.exe make the 9 bytes checked below.
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "CLSID\\{X}\\LocalServer32", REG_SZ, "C:\\b.exe", 0),
            ERROR_SUCCESS);
  EXPECT_EQ(get_path(HKEY_LOCAL_MACHINE, "Software\\Classes\\CLSID\\{X}\\LocalServer32", nullptr),
            "C:\\b.exe\0"s);

  char buf[32];
  LONG size = sizeof buf;
  EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "clsid\\{x}\\LocalServer32", buf, &size), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "C:\\b.exe");
  EXPECT_EQ(size, 9);
  size = 3;
  EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "CLSID\\{X}\\LocalServer32", buf, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 9);
  // A key without a default value reads as empty text.
  size = sizeof buf;
  // CLSID exists merely as a parent of the key set above and has no default value. That reads as
  // success with one byte, the closing zero, whereas the missing key {Y} on a later line is an
  // error.
  EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "CLSID", buf, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 1);
  EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "CLSID\\{Y}", buf, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "x", REG_DWORD, "1", 1), ERROR_INVALID_PARAMETER);
  EXPECT_NE(
      file_text(system_reg()).find("[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\{X}\\LocalServer32]"),
      std::string::npos);
}

TEST_F(Registry, HivesAreSeparateFilesInThePrefix) {
  HKEY k = create(HKEY_CURRENT_USER, "Software\\U");
  set(k, "v", REG_SZ, "user\0"s);
  RegCloseKey(k);
  // Writing to one root creates that root's file alone. Looking up a key under the other root
  // finds nothing and creates no file either.
  EXPECT_TRUE(fs::exists(prefix_ + "/user.reg"));
  EXPECT_FALSE(fs::exists(system_reg()));
  EXPECT_EQ(get_path(HKEY_LOCAL_MACHINE, "Software\\U", "v"), "<no key>");

  // Another prefix is another installation.
  std::string other = prefix_ + "/other";
  ::setenv("LUMATAP_PREFIX", other.c_str(), 1);
  // Switching the variable in the middle of a test takes effect on the next open, and switching it
  // back brings the first installation's values into view again.
  EXPECT_EQ(get_path(HKEY_CURRENT_USER, "Software\\U", "v"), "<no key>");
  ::setenv("LUMATAP_PREFIX", prefix_.c_str(), 1);
  EXPECT_EQ(get_path(HKEY_CURRENT_USER, "Software\\U", "v"), "user\0"s);
}

TEST_F(Registry, ReadOnlyHandlesCannotWrite) {
  RegCloseKey(create(HKEY_LOCAL_MACHINE, kConfigure));
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kConfigure, 0, KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(k, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2), ERROR_ACCESS_DENIED);
  // No value "v" exists, so ERROR_ACCESS_DENIED in place of ERROR_FILE_NOT_FOUND shows that the
  // handle's rights are checked before the name is looked up.
  EXPECT_EQ(RegDeleteValueA(k, "v"), ERROR_ACCESS_DENIED);
  RegCloseKey(k);
}

TEST_F(Registry, BadArgumentsFailCleanly) {
  HKEY k = create(HKEY_LOCAL_MACHINE, kConfigure);
  std::string component(256, 'c');
  // Built from pieces of 9 characters until it passes 32767: 3641 pieces make 32769. Its
  // components have 8 characters, so the limit on a single name can't be what refuses it.
  std::string path_too_long;
  while (path_too_long.size() <= 32767) path_too_long += "abcdefgh\\";
  std::string name_too_long(16384, 'n');
  HKEY out = nullptr;
  BYTE b = 0;
  DWORD size = 1;
  auto bogus = reinterpret_cast<HKEY>(0x1234);

  // The calls run while the table is being initialised, in the order of the entries, and the loop
  // below merely compares the results. They share out, b and size, so an entry must not depend on
  // these still holding their first values.
  struct Bad {
    const char* label;
    LONG got;
    LONG want;
  } cases[] = {
      {"open_null_result", RegOpenKeyExA(HKEY_LOCAL_MACHINE, "x", 0, KEY_READ, nullptr),
       ERROR_INVALID_PARAMETER},
      {"open_bad_handle", RegOpenKeyExA(bogus, "x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE},
      {"open_long_component", RegOpenKeyExA(HKEY_LOCAL_MACHINE, component.c_str(), 0, KEY_READ, &out),
       ERROR_INVALID_PARAMETER},
      {"create_long_component",
       RegCreateKeyExA(HKEY_LOCAL_MACHINE, component.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out,
                       nullptr),
       ERROR_INVALID_PARAMETER},
      {"create_long_path",
       RegCreateKeyExA(HKEY_LOCAL_MACHINE, path_too_long.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                       &out, nullptr),
       ERROR_INVALID_PARAMETER},
      {"create_null_sub_key",
       RegCreateKeyExA(HKEY_LOCAL_MACHINE, nullptr, 0, nullptr, 0, 0, nullptr, &out, nullptr),
       ERROR_INVALID_PARAMETER},
      {"set_long_name", RegSetValueExA(k, name_too_long.c_str(), 0, REG_SZ, &b, 1), ERROR_INVALID_PARAMETER},
      // Names the hive file cannot carry, wherever a key or value is named.
      {"create_line_break",
       RegCreateKeyExA(HKEY_LOCAL_MACHINE, "x\ny", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr),
       ERROR_INVALID_PARAMETER},
      {"create_carriage_return",
       RegCreateKeyExA(HKEY_LOCAL_MACHINE, "a\\x\ry", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr),
       ERROR_INVALID_PARAMETER},
      {"set_value_a_line_break", RegSetValueA(k, "x\ny", REG_SZ, "v", 1), ERROR_INVALID_PARAMETER},
      {"set_carriage_return", RegSetValueExA(k, "v\rw", 0, REG_SZ, &b, 1), ERROR_INVALID_PARAMETER},
      {"set_line_break", RegSetValueExA(k, "v\nw", 0, REG_SZ, &b, 1), ERROR_INVALID_PARAMETER},
      {"set_null_data", RegSetValueExA(k, "v", 0, REG_SZ, nullptr, 4), ERROR_INVALID_PARAMETER},
      {"set_bad_handle", RegSetValueExA(bogus, "v", 0, REG_SZ, &b, 1), ERROR_INVALID_HANDLE},
      {"query_long_name", RegQueryValueExA(k, name_too_long.c_str(), nullptr, nullptr, nullptr, &size),
       ERROR_INVALID_PARAMETER},
      {"query_data_without_size", RegQueryValueExA(k, "v", nullptr, nullptr, &b, nullptr),
       ERROR_INVALID_PARAMETER},
      {"query_bad_handle", RegQueryValueExA(nullptr, "v", nullptr, nullptr, nullptr, &size),
       ERROR_INVALID_HANDLE},
      {"enum_null_name", RegEnumKeyExA(k, 0, nullptr, &size, nullptr, nullptr, nullptr, nullptr),
       ERROR_INVALID_PARAMETER},
      {"enum_value_null_size",
       RegEnumValueA(k, 0, reinterpret_cast<LPSTR>(&b), nullptr, nullptr, nullptr, nullptr, nullptr),
       ERROR_INVALID_PARAMETER},
      {"delete_key_null", RegDeleteKeyA(HKEY_LOCAL_MACHINE, nullptr), ERROR_INVALID_PARAMETER},
      {"set_value_a_null", RegSetValueA(k, "x", REG_SZ, nullptr, 0), ERROR_INVALID_PARAMETER},
      {"close_bad_handle", RegCloseKey(bogus), ERROR_INVALID_HANDLE},
  };
  for (const Bad& c : cases) EXPECT_EQ(c.got, c.want) << c.label;
  // Covers all the failed opens and creates at once: none of them handed out a handle. The next
  // check shows that no refused name reached the hive file, where a line break would have split a
  // line.
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(lumatap::hive::parse(file_text(system_reg())).error_count, 0u);
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);  // closed twice
}

// No call makes a key deeper than the hive file holds, so every key written
// reads back; the depth counts from the hive's root, not from the handle.
TEST_F(Registry, KeysNestNoDeeperThanTheHiveFileHolds) {
  using lumatap::hive::kMaxKeyDepth;
  auto nested = [](std::size_t levels) {
    std::string path = "k";
    for (std::size_t i = 1; i < levels; ++i) path += "\\k";
    return path;
  };
  HKEY out = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, nested(kMaxKeyDepth + 1).c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &out, nullptr),
            ERROR_INVALID_PARAMETER);
  // Two levels short of the limit. Adding a\b\c makes kMaxKeyDepth + 1 and is refused although
  // that path is short; adding a\b reaches the limit exactly and works.
  HKEY deep = create(HKEY_LOCAL_MACHINE, nested(kMaxKeyDepth - 2).c_str());
  EXPECT_EQ(RegCreateKeyExA(deep, "a\\b\\c", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr),
            ERROR_INVALID_PARAMETER);
  // This call creates missing sub-keys too, so it has to keep the same limit as RegCreateKeyExA.
  EXPECT_EQ(RegSetValueA(deep, "a\\b\\c", REG_SZ, "x", 1), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(out, nullptr);
  HKEY deepest = create(deep, "a\\b");
  set(deepest, "v", REG_SZ, "x\0"s);
  RegCloseKey(deepest);
  RegCloseKey(deep);
  EXPECT_EQ(lumatap::hive::parse(file_text(system_reg())).error_count, 0u);
  EXPECT_EQ(get_path(HKEY_LOCAL_MACHINE, (nested(kMaxKeyDepth - 2) + "\\a\\b").c_str(), "v"), "x\0"s);
}

TEST_F(Registry, ReadersSeeAnotherProgramsChangeOnTheNextRead) {
  HKEY k = create(HKEY_LOCAL_MACHINE, kConfigure);
  set(k, "Machine Type", REG_SZ, "aaaa\0"s);
  EXPECT_EQ(get(k, "Machine Type"), "aaaa\0"s);  // now cached

  // Same size, same second: only the file's identity tells the change.
  std::string text = file_text(system_reg());
  std::string changed = text;
  // Four characters replace four, so the file's size stays the same and can't give the change
  // away.
  changed.replace(changed.find("aaaa"), 4, "bbbb");
  replace_file(system_reg(), changed);
  EXPECT_EQ(get(k, "Machine Type"), "bbbb\0"s);

  // A change by another process through the API.
  pid_t pid = ::fork();
  // The child reports through its exit status, as a gtest failure recorded in it would never reach
  // the parent. It leaves with _exit so that no destructors or exit handlers run there; otherwise
  // it could clean up the temporary folder the parent still uses.
  if (pid == 0) {
    HKEY c = nullptr;
    LONG r = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kConfigure, 0, KEY_WRITE, &c);
    if (r == ERROR_SUCCESS)
      r = RegSetValueExA(c, "Machine Type", 0, REG_SZ, reinterpret_cast<const BYTE*>("cc"), 3);
    ::_exit(r == ERROR_SUCCESS ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(get(k, "Machine Type"), "cc\0"s);

  // And the removal of the whole file.
  fs::remove(system_reg());
  EXPECT_EQ(get(k, "Machine Type"), "<missing>");
  RegCloseKey(k);
}

// Queries through an open handle may reuse the check its opening made; none
// of that may hide a change from a reader that comes after it.
TEST_F(Registry, NoHandleKeepsReadingAStaleHive) {
  HKEY w = create(HKEY_LOCAL_MACHINE, kConfigure);
  set(w, "Machine Type", REG_SZ, "aaaa\0"s);
  RegCloseKey(w);
  const std::string original = file_text(system_reg());
  // Starts from the saved original each time, whatever the hive holds by then. That is why "aaaa"
  // is always there to replace, and why a later call also wipes out what the other process wrote
  // in between.
  auto other_program_writes = [&](const char* text) {
    std::string changed = original;
    changed.replace(changed.find("aaaa"), 4, text);
    replace_file(system_reg(), changed);
  };

  // Opened before the change: sees it once its first moment is over.
  HKEY before = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kConfigure, 0, KEY_READ, &before), ERROR_SUCCESS);
  EXPECT_EQ(get(before, "Machine Type"), "aaaa\0"s);
  other_program_writes("bbbb");
  // Past the millisecond in which a handle may reuse its opening's check:
  // this case is about that time.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(get(before, "Machine Type"), "bbbb\0"s);
  RegCloseKey(before);

  // Opened after the change: sees it at once, however soon after an earlier read.
  HKEY first = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kConfigure, 0, KEY_READ, &first), ERROR_SUCCESS);
  EXPECT_EQ(get(first, "Machine Type"), "bbbb\0"s);
  other_program_writes("cccc");
  // The handle first is still open and has just read the old value. The fresh open inside get_path
  // must check the file and not reuse what that earlier read saw.
  EXPECT_EQ(get_path(HKEY_LOCAL_MACHINE, kConfigure, "Machine Type"), "cccc\0"s);
  RegCloseKey(first);

  // Another process's write through the API, read by a handle opened afterwards.
  HKEY open_first = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kConfigure, 0, KEY_READ, &open_first), ERROR_SUCCESS);
  pid_t pid = ::fork();
  if (pid == 0) {
    HKEY c = nullptr;
    LONG r = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kConfigure, 0, KEY_WRITE, &c);
    if (r == ERROR_SUCCESS)
      r = RegSetValueExA(c, "Machine Type", 0, REG_SZ, reinterpret_cast<const BYTE*>("dd"), 3);
    ::_exit(r == ERROR_SUCCESS ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(get_path(HKEY_LOCAL_MACHINE, kConfigure, "Machine Type"), "dd\0"s);
  other_program_writes("eeee");
  std::this_thread::sleep_for(std::chrono::milliseconds(5));  // past the reuse, as above
  // This handle was opened before both the other process's write and the replacement, and is read
  // here for the first time. It has to give the latest text, not the one from its opening nor the
  // "dd" in between.
  EXPECT_EQ(get(open_first, "Machine Type"), "eeee\0"s);
  // A removed key is gone for a handle opened before, too.
  fs::remove(system_reg());
  std::this_thread::sleep_for(std::chrono::milliseconds(5));  // past the reuse, as above
  EXPECT_EQ(get(open_first, "Machine Type"), "<missing>");
  RegCloseKey(open_first);
}

TEST_F(Registry, ConcurrentWritersInTwoProcessesLoseNothing) {
  // Created before the fork so that the two children only open the key and compete in their value
  // writes alone.
  RegCloseKey(create(HKEY_LOCAL_MACHINE, kConfigure));
  pid_t pids[2];
  for (int p = 0; p < 2; ++p) {
    pids[p] = ::fork();
    if (pids[p] == 0) {
      HKEY c = nullptr;
      // Different exit codes tell a failed open (2) from a failed write (3).
      if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kConfigure, 0, KEY_ALL_ACCESS, &c) != ERROR_SUCCESS) ::_exit(2);
      for (int i = 0; i < 200; ++i) {
        std::string name = "p" + std::to_string(p) + "-" + std::to_string(i);
        if (RegSetValueExA(c, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4) !=
            ERROR_SUCCESS)
          ::_exit(3);
      }
      ::_exit(0);
    }
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kConfigure, 0, KEY_READ, &k), ERROR_SUCCESS);
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < 200; ++i) {
      std::string name = "p" + std::to_string(p) + "-" + std::to_string(i);
      // If a writer saved a tree it had read before the other's write, the other's value would
      // vanish from the file. All 400 names are therefore looked up, with the loop counter's four
      // bytes as the expected data.
      EXPECT_EQ(get(k, name.c_str()), std::string(reinterpret_cast<const char*>(&i), 4)) << name;
    }
  RegCloseKey(k);
}

TEST_F(Registry, ConcurrentThreadsLoseNothing) {
  RegCloseKey(create(HKEY_CURRENT_USER, "T"));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      HKEY c = nullptr;
      // Inside the lambda a failed ASSERT returns from this thread's function alone. The other
      // threads go on, and the total counted below would then come out short.
      ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "T", 0, KEY_ALL_ACCESS, &c), ERROR_SUCCESS);
      for (int i = 0; i < 50; ++i) {
        std::string name = "t" + std::to_string(t) + "-" + std::to_string(i);
        ASSERT_EQ(RegSetValueExA(c, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                                 static_cast<DWORD>(name.size() + 1)),
                  ERROR_SUCCESS);
        char buf[32];
        DWORD size = sizeof buf;
        // Reads back through the same handle straight after the write: a change made in this
        // process has to be visible at once, even within the handle's first millisecond.
        ASSERT_EQ(RegQueryValueExA(c, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size),
                  ERROR_SUCCESS);
      }
      RegCloseKey(c);
    });
  for (auto& th : threads) th.join();
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "T", 0, KEY_READ, &k), ERROR_SUCCESS);
  DWORD count = 0;
  char name[32];
  // The size is reset in the loop's last clause because each call replaces it with the name's
  // length. Four threads with 50 names each give the 200 expected.
  for (DWORD len = sizeof name;
       RegEnumValueA(k, count, name, &len, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
       len = sizeof name)
    ++count;
  EXPECT_EQ(count, 200u);
  RegCloseKey(k);
}

TEST_F(Registry, AWriterKilledMidWriteLeavesTheHiveWhole) {
  HKEY k = create(HKEY_LOCAL_MACHINE, kConfigure);
  set(k, "Machine Type", REG_SZ, "portable4\0"s);
  RegCloseKey(k);
  // The child sends one byte through this pipe after its third write. The kill then can't come
  // before "Big" has been stored whole at least once, which the checks at the end rely on.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    HKEY c = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kConfigure, 0, KEY_ALL_ACCESS, &c) != ERROR_SUCCESS) ::_exit(2);
    // Large values make each write long enough to be cut in the middle.
    for (int i = 0;; ++i) {
      // One repeated letter that changes with each write, so a value pieced together from two
      // writes would show two different letters.
      std::string big(1u << 20, static_cast<char>('a' + i % 26));
      RegSetValueExA(c, "Big", 0, REG_BINARY, reinterpret_cast<const BYTE*>(big.data()),
                     static_cast<DWORD>(big.size()));
      if (i == 2) (void)!::write(ready[1], "x", 1);
    }
  }
  ::close(ready[1]);
  char x;
  // Waits for the child's signal. The parent has closed its own writing end, so if the child exits
  // early this returns 0 and fails instead of waiting for ever.
  ASSERT_EQ(::read(ready[0], &x, 1), 1);
  // Killed at some moment of its later writes, most likely in the middle of one.
  ::usleep(30000);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(ready[0]);

  lumatap::hive::Document doc = lumatap::hive::parse(file_text(system_reg()));
  EXPECT_EQ(doc.error_count, 0u);
  EXPECT_EQ(get_path(HKEY_LOCAL_MACHINE, kConfigure, "Machine Type"), "portable4\0"s);
  std::string big = get_path(HKEY_LOCAL_MACHINE, kConfigure, "Big");
  ASSERT_EQ(big.size(), 1u << 20);
  // All bytes equal the first one, so the value comes from a single write. With the size check
  // above, it is neither cut short nor mixed.
  EXPECT_EQ(big.find_first_not_of(big[0]), std::string::npos);
  // The lock died with the writer: the next write goes through, and the
  // killed writer's temporary file is gone, not reused.
  HKEY again = create(HKEY_LOCAL_MACHINE, kConfigure);
  set(again, "After", REG_SZ, "1\0"s);
  RegCloseKey(again);
  for (const auto& e : fs::directory_iterator(prefix_))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// Each damaged file a write replaces is kept under a name of its own.
TEST_F(Registry, DamagedHiveReadsItsSoundPartAndKeepsEachDamagedFileOnWrite) {
  fs::create_directories(prefix_);
  // The damage is an unclosed quote, a line of raw bytes with a zero in it, and a key line cut off
  // at the end of the file. The s suffix is needed for the text after the zero to be kept.
  std::string damaged = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\" + std::string(kConfigure) +
                        "]\n\"Machine Type\"=\"portable6\"\n\"Broken\"=\"no end\n\x01\xff\0garbage\n"s +
                        "[HKEY_LOCAL_MACHINE\\Cut";
  std::vector<std::string> written;
  // The second round damages the hive again after the first one's write has repaired it. The texts
  // differ, so a second copy that overwrote the first would be noticed.
  for (const std::string& junk : {damaged, damaged + "\nmore junk\n"}) {
    std::ofstream(system_reg(), std::ios::binary) << junk;
    written.push_back(junk);
    EXPECT_EQ(get_path(HKEY_LOCAL_MACHINE, kConfigure, "Machine Type"), "portable6\0"s);
    EXPECT_EQ(get_path(HKEY_LOCAL_MACHINE, kConfigure, "Broken"), "<missing>");
    HKEY k = create(HKEY_LOCAL_MACHINE, kConfigure);
    set(k, "Use Portal", REG_DWORD, "\x01\0\0\0"s);
    RegCloseKey(k);
    EXPECT_EQ(lumatap::hive::parse(file_text(system_reg())).error_count, 0u);
    EXPECT_EQ(get_path(HKEY_LOCAL_MACHINE, kConfigure, "Machine Type"), "portable6\0"s);
  }
  std::vector<std::string> kept;
  for (const auto& e : fs::directory_iterator(prefix_))
    if (e.path().filename().string().rfind("system.reg.damaged-", 0) == 0)
      kept.push_back(file_text(e.path()));
  // A folder is listed in no particular order, so the copies are sorted. The list written is in
  // order already: its first text is the beginning of its second.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, written);
}

// The temporary file is the writer's own: a link planted under any name it
// might use is never followed, and the hive keeps its mode, owner and link.
TEST_F(Registry, WriterNeverFollowsAPlantedLinkAndKeepsTheHivesModeOwnerAndLink) {
  const fs::path real_dir = prefix_ + "/real";
  fs::create_directories(real_dir);
  const fs::path real = real_dir / "hive.reg";
  std::ofstream(real) << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Old]\n\"v\"=\"1\"\n";
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  // Only root may give a file to another user, so the owner is changed and checked in that case
  // alone; the mode and the link are checked for any user.
  const bool root = ::geteuid() == 0;
  // As root, the hive belongs to another user, as a user's hive edited by root does.
  if (root) {
    ASSERT_EQ(::chown(real.c_str(), 65534, 65534), 0);
  }
  fs::create_symlink("real/hive.reg", system_reg());
  const fs::path victim = prefix_ + "/victim";
  std::ofstream(victim) << "untouched";
  // Each name links to the victim file. A writer that opened one of them for its temporary data
  // would overwrite the victim's text, which is compared below.
  for (const char* name : {"system.reg.tmp", "real/hive.reg.tmp", "real/hive.reg.tmp-0000000000"})
    fs::create_symlink(victim, prefix_ + "/" + name);

  HKEY k = create(HKEY_LOCAL_MACHINE, kConfigure);
  set(k, "Machine Type", REG_SZ, "portable4\0"s);
  RegCloseKey(k);

  EXPECT_EQ(file_text(victim.string()), "untouched");
  // Renaming a new file over system.reg itself would replace the link with a plain file. The new
  // data therefore has to arrive at the link's target, and the two checks below find both the new
  // value and the old key there.
  EXPECT_TRUE(fs::is_symlink(system_reg()));
  EXPECT_NE(file_text(real.string()).find("portable4"), std::string::npos);
  EXPECT_NE(file_text(real.string()).find("[HKEY_LOCAL_MACHINE\\Old]"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(real_dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // Just the hive and the two planted links remain in the target's folder: the writer neither left
  // a temporary file of its own nor removed the links.
  EXPECT_EQ(names, (std::vector<std::string>{"hive.reg", "hive.reg.tmp", "hive.reg.tmp-0000000000"}));
}

TEST_F(Registry, UnreadableHiveIsNotOverwritten) {
  fs::create_directories(system_reg());  // a folder where the file should be
  HKEY k = nullptr;
  // Any error will do here. What counts is that the call does not treat an unreadable hive as an
  // empty one and put a new file in its place.
  EXPECT_NE(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  EXPECT_TRUE(fs::is_directory(system_reg()));
}

}  // namespace
