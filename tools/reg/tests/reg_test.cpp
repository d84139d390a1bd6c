// The reg program end to end: the built binary on a private prefix, checked
// against what the registry functions then read.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "process.h"
#include "registry/hive.h"
#include "registry/registry.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

struct Outcome {
  int code = -1;
  std::string out, err;
};

using lumatap::test::read_file;

class RegTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // Programs land beside this test in <build>/bin.
    const char* bin = std::getenv("LUMATAP_BINARY_DIR");
    reg_ = bin ? std::string(bin) + "/bin/reg"
               : fs::read_symlink("/proc/self/exe").parent_path().string() + "/reg";
    ASSERT_TRUE(fs::exists(reg_)) << reg_;
    prefix_ = dir_ + "/prefix";
    ::setenv("LUMATAP_PREFIX", prefix_.c_str(), 1);
  }
  void TearDown() override { ::unsetenv("LUMATAP_PREFIX"); }

  // Runs reg with no terminal on stdin, so it never waits for an answer.
  Outcome reg(const std::vector<std::string>& args) {
    std::vector<std::string> argv{reg_};
    argv.insert(argv.end(), args.begin(), args.end());
    lumatap::test::Output o = lumatap::test::run(argv);
    return {o.exit_code, o.out, o.err};
  }

  // The bytes the registry functions read, or "<missing>".
  std::string value(HKEY root, const char* path, const char* name, DWORD* type = nullptr) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &k) != ERROR_SUCCESS) return "<missing>";
    DWORD size = 0;
    std::string out = "<missing>";
    if (RegQueryValueExA(k, name, nullptr, type, nullptr, &size) == ERROR_SUCCESS) {
      out.assign(size, '\0');
      RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(out.data()), &size);
    }
    RegCloseKey(k);
    return out;
  }

  std::string write_file(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  lumatap::test::TempDir temp_{"regtool"};
  std::string dir_ = temp_.path().string();
  std::string reg_, prefix_;
};

const char* const kKey = "HKLM\\Software\\Ketrel\\Ketrel Lumatap Button Support\\Brisklet\\Configure";
const char* const kPath = "Software\\Ketrel\\Ketrel Lumatap Button Support\\Brisklet\\Configure";

struct Typed {
  const char* type;
  const char* data;
  DWORD stored_type;
  std::string bytes;
  const char* shown;  // in the query line
};

TEST_F(RegTool, AddStoresEachTypeAndQueryShowsIt) {
  const Typed cases[] = {
      {"REG_SZ", "portable6", REG_SZ, "portable6\0"s, "REG_SZ    portable6"},
      {"reg_sz", "", REG_SZ, "\0"s, "REG_SZ    "},
      {"REG_EXPAND_SZ", "%TEMP%\\x", REG_EXPAND_SZ, "%TEMP%\\x\0"s, "REG_EXPAND_SZ    %TEMP%\\x"},
      {"REG_MULTI_SZ", "a\\0bb", REG_MULTI_SZ, "a\0bb\0\0"s, "REG_MULTI_SZ    a\\0bb"},
      {"REG_DWORD", "1", REG_DWORD, "\x01\0\0\0"s, "REG_DWORD    0x1"},
      {"REG_DWORD", "0x10", REG_DWORD, "\x10\0\0\0"s, "REG_DWORD    0x10"},
      {"REG_DWORD", "4294967295", REG_DWORD, "\xff\xff\xff\xff"s, "REG_DWORD    0xffffffff"},
      {"REG_QWORD", "0x0102030405060708", REG_QWORD, "\x08\x07\x06\x05\x04\x03\x02\x01"s,
       "REG_QWORD    0x102030405060708"},
      {"REG_BINARY", "00ff10", REG_BINARY, "\x00\xff\x10"s, "REG_BINARY    00FF10"},
      {"REG_NONE", "", REG_NONE, "", "REG_NONE    "},
  };
  int n = 0;
  for (const Typed& c : cases) {
    std::string name = "v" + std::to_string(n++);
    Outcome r = reg({"add", kKey, "/v", name, "/t", c.type, "/d", c.data, "/f"});
    ASSERT_EQ(r.code, 0) << c.type << " " << r.err;
    DWORD type = 0;
    EXPECT_EQ(value(HKEY_LOCAL_MACHINE, kPath, name.c_str(), &type), c.bytes) << c.type;
    EXPECT_EQ(type, c.stored_type) << c.type;
    Outcome q = reg({"query", kKey, "/v", name});
    EXPECT_EQ(q.code, 0);
    EXPECT_NE(q.out.find("\n    " + name + "    " + c.shown + "\n"), std::string::npos) << q.out;
  }
}

TEST_F(RegTool, QueryListsValuesThenSubKeysAndRecurses) {
  ASSERT_EQ(reg({"add", "HKCU\\Software\\Q", "/ve", "/d", "dflt"}).code, 0);
  ASSERT_EQ(reg({"add", "HKCU\\Software\\Q", "/v", "Name", "/d", "text"}).code, 0);
  ASSERT_EQ(reg({"add", "HKCU\\Software\\Q\\Sub", "/v", "Deep", "/t", "REG_DWORD", "/d", "7"}).code, 0);
  Outcome q = reg({"query", "HKEY_CURRENT_USER\\Software\\Q"});
  EXPECT_EQ(q.code, 0);
  EXPECT_EQ(
      q.out,
      "\nHKEY_CURRENT_USER\\Software\\Q\n    (Default)    REG_SZ    dflt\n    Name    REG_SZ    text\n\n"
      "HKEY_CURRENT_USER\\Software\\Q\\Sub\n");
  Outcome s = reg({"query", "HKCU\\Software\\Q", "/s"});
  EXPECT_NE(s.out.find("HKEY_CURRENT_USER\\Software\\Q\\Sub\n    Deep    REG_DWORD    0x7\n"),
            std::string::npos)
      << s.out;
}

TEST_F(RegTool, BadArgumentsAndMissingKeysFailWithAMessage) {
  ASSERT_EQ(reg({"add", kKey, "/v", "x", "/d", "1"}).code, 0);
  std::string too_deep = "HKLM";  // deeper than the hive file holds
  for (std::size_t i = 0; i <= lumatap::hive::kMaxKeyDepth; ++i) too_deep += "\\k";
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"add"},
      {"add", "HKXX\\Software"},
      {"add", kKey, "/v", "n", "/t", "REG_DWORD", "/d", "12x"},
      {"add", kKey, "/v", "n", "/t", "REG_DWORD", "/d", "4294967296"},
      {"add", kKey, "/v", "n", "/t", "REG_DWORD", "/d", "-1"},
      {"add", kKey, "/v", "n", "/t", "REG_BINARY", "/d", "abc"},
      {"add", kKey, "/v", "n", "/t", "REG_WHATEVER", "/d", "1"},
      {"add", kKey, "/v"},
      {"add", kKey, "/v", "a", "/ve"},
      {"add", "HKLM\\" + std::string(256, 'k')},
      {"add", too_deep},
      {"query", "HKLM\\Software\\Nowhere"},
      {"query", kKey, "/v", "nothing"},
      {"delete", "HKLM\\Software\\Nowhere", "/f"},
      {"delete", kKey, "/v", "nothing", "/f"},
      {"delete", "HKLM", "/f"},
      {"delete", "HKCR", "/f"},
      {"import", dir_ + "/no-such-file.reg"},
      {"export", "HKLM\\Software\\Nowhere", dir_ + "/out.reg"},
  };
  for (const auto& args : cases) {
    Outcome r = reg(args);
    std::string line;
    for (const auto& a : args) line += a + " ";
    EXPECT_NE(r.code, 0) << line;
    if (args.size() > 1) {  // the shorter ones get the usage text
      EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << line << "\n" << r.err;
    }
  }
  EXPECT_EQ(value(HKEY_LOCAL_MACHINE, kPath, "n"), "<missing>");
  EXPECT_EQ(value(HKEY_LOCAL_MACHINE, kPath, "x"), "1\0"s);
}

// A name the hive file cannot carry is refused before anything is written,
// so the hive stays sound and every later change goes through.
TEST_F(RegTool, NamesWithLineBreaksAreRefusedAndTheHiveStaysSound) {
  const std::vector<std::vector<std::string>> bad = {
      {"add", "HKCU\\Software\\x\ny", "/f"},
      {"add", "HKCU\\Software\\x\ry", "/f"},
      {"add", "HKCU\\Software\\x", "/v", "a\nb", "/f"},
      {"add", "HKCU\\Software\\x", "/v", "a\rb", "/f"},
  };
  for (const auto& args : bad) {
    Outcome r = reg(args);
    EXPECT_NE(r.code, 0) << args[1];
    EXPECT_NE(r.err.find("line break"), std::string::npos) << r.err;
  }
  std::string import = write_file("cr.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\a\rb]\n");
  EXPECT_NE(reg({"import", import}).code, 0);
  Outcome after = reg({"add", "HKCU\\Software\\ok", "/v", "v", "/d", "1", "/f"});
  EXPECT_EQ(after.code, 0) << after.err;
  EXPECT_EQ(value(HKEY_CURRENT_USER, "Software\\ok", "v"), "1\0"s);
  EXPECT_EQ(lumatap::hive::parse(read_file(prefix_ + "/user.reg")).error_count, 0u);
}

TEST_F(RegTool, OverwriteAndDeleteNeedForce) {
  ASSERT_EQ(reg({"add", kKey, "/v", "Machine Type", "/d", "desktop"}).code, 0);
  Outcome again = reg({"add", kKey, "/v", "machine type", "/d", "portable4"});
  EXPECT_NE(again.code, 0);
  EXPECT_EQ(value(HKEY_LOCAL_MACHINE, kPath, "Machine Type"), "desktop\0"s);
  EXPECT_EQ(reg({"add", kKey, "/v", "machine type", "/d", "portable4", "/f"}).code, 0);
  EXPECT_EQ(value(HKEY_LOCAL_MACHINE, kPath, "Machine Type"), "portable4\0"s);

  EXPECT_NE(reg({"delete", kKey, "/v", "Machine Type"}).code, 0);
  EXPECT_EQ(value(HKEY_LOCAL_MACHINE, kPath, "Machine Type"), "portable4\0"s);
  EXPECT_EQ(reg({"delete", kKey, "/v", "Machine Type", "/f"}).code, 0);
  EXPECT_EQ(value(HKEY_LOCAL_MACHINE, kPath, "Machine Type"), "<missing>");
}

TEST_F(RegTool, DeleteValuesAndWholeKeys) {
  ASSERT_EQ(reg({"add", "HKCU\\D", "/ve", "/d", "x"}).code, 0);
  ASSERT_EQ(reg({"add", "HKCU\\D", "/v", "a", "/d", "x"}).code, 0);
  ASSERT_EQ(reg({"add", "HKCU\\D", "/v", "b", "/d", "x"}).code, 0);
  ASSERT_EQ(reg({"add", "HKCU\\D\\E\\F", "/v", "c", "/d", "x"}).code, 0);
  EXPECT_EQ(reg({"delete", "HKCU\\D", "/ve", "/f"}).code, 0);
  EXPECT_EQ(value(HKEY_CURRENT_USER, "D", nullptr), "<missing>");
  EXPECT_EQ(value(HKEY_CURRENT_USER, "D", "a"), "x\0"s);
  EXPECT_EQ(reg({"delete", "HKCU\\D", "/va", "/f"}).code, 0);
  EXPECT_EQ(value(HKEY_CURRENT_USER, "D", "b"), "<missing>");
  EXPECT_EQ(value(HKEY_CURRENT_USER, "D\\E\\F", "c"), "x\0"s);
  // A whole key goes with everything below it.
  EXPECT_EQ(reg({"delete", "HKCU\\d", "/f"}).code, 0);
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "D", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegTool, ImportWritesTheConfigurationKeysEdgeForms) {
  std::string file =
      write_file("edge.reg",
                 "REGEDIT4\n\n"
                 "[HKEY_LOCAL_MACHINE\\Software\\Ketrel\\Ketrel Lumatap Button Support\\Brisklet\\"
                 "Configure]\n"
                 "\"No zero\"=hex(1):70,6f,72,74,61,62,6c,65,36\n"
                 "\"Zero bytes\"=hex(1):\n"
                 "\"Empty text\"=\"\"\n"
                 "\"Three\"=hex(4):01,00,00\n"
                 "\"Five\"=hex(4):01,00,00,00,00\n\n"
                 "[HKEY_CLASSES_ROOT\\CLSID\\{C}]\n@=\"server\"\n");
  Outcome r = reg({"import", file});
  ASSERT_EQ(r.code, 0) << r.err;
  DWORD type = 0;
  EXPECT_EQ(value(HKEY_LOCAL_MACHINE, kPath, "No zero", &type), "portable6");
  EXPECT_EQ(type, DWORD{REG_SZ});
  EXPECT_EQ(value(HKEY_LOCAL_MACHINE, kPath, "Zero bytes", &type), "");
  EXPECT_EQ(type, DWORD{REG_SZ});
  EXPECT_EQ(value(HKEY_LOCAL_MACHINE, kPath, "Empty text"), "\0"s);
  EXPECT_EQ(value(HKEY_LOCAL_MACHINE, kPath, "Three", &type), "\x01\0\0"s);
  EXPECT_EQ(type, DWORD{REG_DWORD});
  EXPECT_EQ(value(HKEY_LOCAL_MACHINE, kPath, "Five"), "\x01\0\0\0\0"s);
  EXPECT_EQ(value(HKEY_LOCAL_MACHINE, "Software\\Classes\\CLSID\\{C}", nullptr), "server\0"s);
}

// UTF-16 as the Version 5.00 format is usually saved: names, strings and the
// UTF-16 hex(2)/hex(7) strings land as the ANSI text the programs read.
TEST_F(RegTool, ImportReadsVersion5FilesInUtf16) {
  // A session whose ANSI code page is 1252 (a UTF-8 locale's would be UTF-8).
  ::setenv("LC_ALL", "en_US", 1);
  std::u16string text =
      u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Caf\u00e9]\r\n"
      u"\"Name\"=\"Gr\u00fc\u00dfe\"\r\n"
      u"\"Path\"=hex(2):43,00,3a,00,5c,00,00,00\r\n"
      u"\"List\"=hex(7):61,00,00,00,e9,00,00,00,00,00\r\n"
      u"\"Bytes\"=hex:43,00\r\n";
  auto utf16_file = [&](const std::string& name, const std::u16string& t) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : t) {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
    return write_file(name, bytes);
  };
  Outcome r = reg({"import", utf16_file("v5.reg", text)});
  ASSERT_EQ(r.code, 0) << r.err;
  DWORD type = 0;
  EXPECT_EQ(value(HKEY_CURRENT_USER, "Software\\Caf\xE9", "Name", &type),
            "Gr\xFC\xDF"
            "e\0"s);
  EXPECT_EQ(type, DWORD{REG_SZ});
  EXPECT_EQ(value(HKEY_CURRENT_USER, "Software\\Caf\xE9", "Path", &type), "C:\\\0"s);
  EXPECT_EQ(type, DWORD{REG_EXPAND_SZ});
  EXPECT_EQ(value(HKEY_CURRENT_USER, "Software\\Caf\xE9", "List"), "a\0\xE9\0\0"s);
  EXPECT_EQ(value(HKEY_CURRENT_USER, "Software\\Caf\xE9", "Bytes"), "C\0"s);  // binary stays as it is

  // What the system code page cannot hold is refused, not guessed at.
  for (const std::u16string& bad : {text + u"\"x\"=\"\u4e2d\"\r\n", text + u"\"y\"=hex(2):2d,4e,00,00\r\n"}) {
    Outcome b = reg({"import", utf16_file("bad.reg", bad)});
    EXPECT_NE(b.code, 0);
    EXPECT_NE(b.err.find("code page"), std::string::npos) << b.err;
  }
  std::string cut = read_file(utf16_file("cut.reg", text));
  cut.pop_back();
  Outcome c = reg({"import", write_file("cut.reg", cut)});
  EXPECT_NE(c.code, 0);
  EXPECT_NE(c.err.find("cut short"), std::string::npos) << c.err;
}

// What is no file, or is more than a hive can be, is refused with a message.
TEST_F(RegTool, ImportRefusesFoldersDevicesAndOversizedFiles) {
  std::string big = dir_ + "/big.reg";
  ASSERT_EQ(::truncate(write_file("big.reg", "REGEDIT4\n").c_str(),
                       static_cast<off_t>(lumatap::hive::kMaxHiveFileSize) + 1),
            0);
  const struct {
    std::string file;
    const char* message;
  } cases[] = {
      {dir_, "is not a file"},
      {"/dev/zero", "is not a file"},
      {big, "larger than a hive can be"},
      {dir_ + "/missing.reg", "cannot read"},
  };
  for (const auto& c : cases) {
    Outcome r = reg({"import", c.file});
    EXPECT_EQ(r.code, 1) << c.file;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.file << ": " << r.err;
  }
  EXPECT_FALSE(fs::exists(prefix_ + "/system.reg"));
}

TEST_F(RegTool, DamagedImportFileIsRefusedWholeNamingItsLine) {
  std::string file = write_file("bad.reg",
                                "REGEDIT4\n\n[HKEY_CURRENT_USER\\Imp]\n\"ok\"=\"fine\"\n\"bad\"=\"no end\n"
                                "[HKEY_NOWHERE\\x]\n");
  Outcome r = reg({"import", file});
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.err.find("line 5"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("line 6"), std::string::npos) << r.err;
  EXPECT_EQ(value(HKEY_CURRENT_USER, "Imp", "ok"), "<missing>");
  EXPECT_FALSE(fs::exists(prefix_ + "/user.reg"));
}

TEST_F(RegTool, ExportThenImportRestoresEveryValueExactly) {
  struct V {
    const char* name;
    DWORD type;
    std::string bytes;
  } values[] = {
      {"text", REG_SZ, "portable6\0"s},
      {"no zero", REG_SZ, "abc"},
      {"zero bytes", REG_SZ, ""},
      {"three", REG_DWORD, "\x01\0\0"s},
      {"dword", REG_DWORD, "\x05\0\0\0"s},
      {"quotes \"\\", REG_SZ, "a\"b\\c\0"s},
      {"binary", REG_BINARY, std::string(5000, '\x7f')},
      {"", REG_MULTI_SZ, "x\0y\0\0"s},
  };
  HKEY k = nullptr;
  ASSERT_EQ(
      RegCreateKeyExA(HKEY_CLASSES_ROOT, "Ex\\Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
      ERROR_SUCCESS);
  for (const V& v : values)
    ASSERT_EQ(RegSetValueExA(k, v.name, 0, v.type, reinterpret_cast<const BYTE*>(v.bytes.data()),
                             static_cast<DWORD>(v.bytes.size())),
              ERROR_SUCCESS);
  RegCloseKey(k);

  std::string file = dir_ + "/ex.reg";
  ASSERT_EQ(reg({"export", "HKCR\\Ex", file}).code, 0);
  std::string text = read_file(file);
  EXPECT_EQ(text.rfind("REGEDIT4\n", 0), 0u);
  EXPECT_NE(text.find("[HKEY_CLASSES_ROOT\\Ex\\Sub]\n"), std::string::npos);
  EXPECT_EQ(lumatap::hive::parse(text).error_count, 0u);
  EXPECT_NE(reg({"export", "HKCR\\Ex", file}).code, 0);  // exists, no /y
  EXPECT_EQ(reg({"export", "HKCR\\Ex", file, "/y"}).code, 0);

  ASSERT_EQ(reg({"delete", "HKCR\\Ex", "/f"}).code, 0);
  ASSERT_EQ(value(HKEY_CLASSES_ROOT, "Ex\\Sub", "text"), "<missing>");
  Outcome r = reg({"import", file});
  ASSERT_EQ(r.code, 0) << r.err;
  for (const V& v : values) {
    DWORD type = 0;
    EXPECT_EQ(value(HKEY_LOCAL_MACHINE, "Software\\Classes\\Ex\\Sub", v.name, &type), v.bytes) << v.name;
    EXPECT_EQ(type, v.type) << v.name;
  }
}

// reg reports a damaged hive when reading it; a change keeps the damaged
// file under a name of its own, writes what was read soundly and says so.
TEST_F(RegTool, DamagedHiveIsReportedAndKeptWhenChanged) {
  fs::create_directories(prefix_);
  std::string damaged =
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\S]\n\"good\"=\"yes\"\n\"bad\"=dword:zz\n\"old\"=\"1\"\n";
  std::ofstream(prefix_ + "/system.reg", std::ios::binary) << damaged;
  Outcome q = reg({"query", "HKLM\\Software\\S"});
  EXPECT_NE(q.code, 0);
  EXPECT_NE(q.out.find("    good    REG_SZ    yes\n"), std::string::npos) << q.out;
  EXPECT_NE(q.err.find("system.reg line 5"), std::string::npos) << q.err;

  const std::vector<std::vector<std::string>> changes = {
      {"add", "HKLM\\Software\\S", "/v", "new", "/d", "x"},
      {"delete", "HKLM\\Software\\S", "/v", "old", "/f"},
      {"import", write_file("one.reg", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\T]\n")},
  };
  std::vector<std::string> kept;
  for (const auto& change : changes) {
    SCOPED_TRACE(change[0]);
    std::ofstream(prefix_ + "/system.reg", std::ios::binary) << damaged << change[0] << "\n";
    Outcome a = reg(change);
    EXPECT_EQ(a.code, 0) << a.err;
    std::size_t at = a.out.find("kept as " + prefix_ + "/system.reg.damaged-");
    ASSERT_NE(at, std::string::npos) << a.out;
    std::string name = a.out.substr(at + 8, a.out.find(',', at) - at - 8);
    EXPECT_EQ(read_file(name), damaged + change[0] + "\n");
    EXPECT_EQ(std::count(kept.begin(), kept.end(), name), 0);
    kept.push_back(name);
    // Said once on standard error too.
    std::size_t said = a.err.find("damaged file is kept as " + name);
    EXPECT_NE(said, std::string::npos) << a.err;
    EXPECT_EQ(a.err.find("damaged file is kept", said + 1), std::string::npos) << a.err;
    EXPECT_EQ(lumatap::hive::parse(read_file(prefix_ + "/system.reg")).error_count, 0u);
    EXPECT_EQ(value(HKEY_LOCAL_MACHINE, "Software\\S", "good"), "yes\0"s);
  }
  HKEY t = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\T", 0, KEY_READ, &t), ERROR_SUCCESS);
  RegCloseKey(t);
}

}  // namespace

// A terminal in a locale's own encoding: what is typed lands in the system
// code page, and query prints it back as the terminal shows it.
TEST_F(RegTool, TypedTextIsConvertedBetweenTheTerminalAndTheCodePage) {
  const struct {
    const char* locale;  // built here with localedef
    const char* source;
    const char* charset;
    std::string typed;   // as the terminal sends it
    std::string stored;  // in the locale's ANSI code page
  } cases[] = {
      {"ja_JP.eucJP", "ja_JP", "EUC-JP", "\xA5\xE1\xA1\xBC\xA5\xEB", "\x83\x81\x81\x5B\x83\x8B"},  // メール: 932
      {"de_DE.ISO-8859-1", "de_DE", "ISO-8859-1", "Gr\xFC\xDF" "e", "Gr\xFC\xDF" "e"},            // 1252
      {"en_US.UTF-8", "en_US", "UTF-8", "Caf\xC3\xA9", "Caf\xC3\xA9"},                             // 65001
  };
  std::string locales = dir_ + "/locales";
  fs::create_directories(locales);
  ::setenv("LOCPATH", locales.c_str(), 1);
  for (const auto& c : cases) {
    lumatap::test::Output made =
        lumatap::test::run({"localedef", "-i", c.source, "-f", c.charset, locales + "/" + c.locale});
    ASSERT_EQ(made.exit_code, 0) << c.locale << "\n" << made.out << made.err;
    ::setenv("LC_ALL", c.locale, 1);
    Outcome a = reg({"add", "HKCU\\Software\\Typed", "/v", "Name", "/d", c.typed, "/f"});
    ASSERT_EQ(a.code, 0) << c.locale << ": " << a.err;
    EXPECT_EQ(value(HKEY_CURRENT_USER, "Software\\Typed", "Name"), c.stored + '\0') << c.locale;
    Outcome q = reg({"query", "HKCU\\Software\\Typed", "/v", "Name"});
    EXPECT_NE(q.out.find("REG_SZ    " + c.typed + "\n"), std::string::npos) << c.locale << ": " << q.out;
  }
  ::unsetenv("LC_ALL");
  ::unsetenv("LOCPATH");
}
