// tools/setup-prefix on a private installation folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "files/shell_folders.h"
#include "process.h"
#include "registry/registry.h"
#include "temp_dir.h"
#include "temp_prefix.h"
#include "unwritable_folder.h"

namespace fs = std::filesystem;

namespace {

// Runs the setup script as a child process on an empty prefix, then looks at the result on disk
// and through this process's registry and folder calls.
class SetupPrefix : public lumatap::test::TempPrefix {
 protected:
  void SetUp() override {
    TempPrefix::SetUp();
    // The process's working directory follows this call, so the removal below cannot take away the
    // folder it stands in.
    SetCurrentDirectoryA("Z:\\");
    fs::remove_all(prefix_);  // the script makes everything itself
    const char* src = std::getenv("LUMATAP_SOURCE_DIR");
    const char* bin = std::getenv("LUMATAP_BINARY_DIR");
    // The environment wins; the paths compiled in are the fallback.
    if (!src) src = LUMATAP_TEST_SOURCE_DIR;
    if (!bin) bin = LUMATAP_TEST_BINARY_DIR;
    script_ = std::string(src) + "/tools/setup-prefix";
    build_ = bin;
    // A fatal failure in SetUp keeps the test body from running, so a missing build shows up as
    // this one message.
    ASSERT_TRUE(fs::exists(build_ + "/bin/reg")) << "build the reg target first";
    // The hooks lie beside the prefix, not in it, so tree() does not list them.
    hooks_ = prefix_.string() + "-hooks";
    fs::create_directories(hooks_);
  }
  int run() {
    lumatap::test::Output o =
        lumatap::test::run({script_}, {.env = {"LUMATAP_SETUP_PRIVATE_HOME=1", "LUMATAP_BUILD_DIR=" + build_,
                                               "LUMATAP_SETUP_HOOK_DIR=" + hooks_}});
    // The failure is recorded here with the script's output, which the caller's check of the exit
    // code could not show.
    if (o.exit_code != 0) ADD_FAILURE() << o.out << o.err;
    return o.exit_code;
  }
  // Every file and link below the prefix with its content, to compare runs.
  std::map<std::string, std::string> tree() const {
    std::map<std::string, std::string> out;
    // The iterator does not descend into linked folders, so what lies behind a link is not
    // compared.
    for (const auto& e : fs::recursive_directory_iterator(prefix_)) {
      std::string rel = fs::relative(e.path(), prefix_).string();
      // Links have to be tested first: is_regular_file follows them and would report the target
      // instead.
      if (e.is_symlink()) {
        out[rel] = "link " + fs::read_symlink(e.path()).string();
      } else if (e.is_regular_file()) {
        out[rel] = lumatap::test::read_file(e.path());
      } else {
        out[rel] = "dir";
      }
    }
    return out;
  }
  // Returns the text of a string value, or a marker in parentheses when the key or value is
  // missing or of another type, so a test can compare in one step and see what went wrong.
  std::string read_value(HKEY root, const char* key, const char* name) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(root, key, 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return "(no key)";
    char data[MAX_PATH] = {};
    // The last byte of the zeroed buffer is kept out of reach, so the text ends there even if the
    // stored data has no zero.
    DWORD size = sizeof data - 1;
    DWORD type = 0;
    LONG r = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(k);
    return r == ERROR_SUCCESS && type == REG_SZ ? std::string(data) : "(no value)";
  }
  // Creates the key if needed and stores the text with its zero. A failed ASSERT leaves this
  // helper but not the test that called it.
  void write_value(HKEY root, const char* key, const char* name, const char* text) {
    HKEY k = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                            static_cast<DWORD>(std::strlen(text) + 1)));
    RegCloseKey(k);
  }
  std::string script_, build_, hooks_;
};

constexpr const char* kCurrentVersion = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// The disk fills at a different step for each size: a program, a component
// library, the last component. Whatever was written is whole.
TEST_F(SetupPrefix, AFullDiskLeavesNoHalfWrittenFileAndSaysSoOnce) {
  for (std::uintmax_t size : {64u << 10, 1u << 20, 12u << 20, 30u << 20}) {
    SCOPED_TRACE(size);
    // The disk belongs to one pass of the loop, so each size starts anew.
    lumatap::test::SmallDisk disk(prefix_, size);
    if (!disk.ok()) GTEST_SKIP() << disk.why_not();
    // A locale the machine lacks would add a warning of the shell to the output.
    lumatap::test::Output o = lumatap::test::run(
        {script_}, {.env = {"LC_ALL", "LUMATAP_SETUP_PRIVATE_HOME=1", "LUMATAP_BUILD_DIR=" + build_}});
    EXPECT_NE(o.exit_code, 0);
    std::istringstream in(o.err);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The script must stop at the first failed write instead of reporting each one. The lines
    // below read lines[0], so the test cannot go on without it.
    ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines[0] + "\n" + lines.back());
    // rfind with position 0 looks at the start of the line only, which makes this a test for a
    // prefix.
    EXPECT_EQ(lines[0].rfind("setup-prefix: cannot write ", 0), 0u) << lines[0];
    EXPECT_TRUE(lines[0].find("disk is full") != std::string::npos ||
                lines[0].find("No space left on device") != std::string::npos)
        << lines[0];
    for (const auto& e : fs::recursive_directory_iterator(prefix_)) {
      if (!e.is_regular_file()) continue;
      std::string name = e.path().filename().string();
      // A name ending in ".new" counts as an unfinished file that was left behind.
      EXPECT_FALSE(name.size() > 4 && name.compare(name.size() - 4, 4, ".new") == 0) << e.path();
      // Lock files may be empty; for other files, no content means the write did not happen.
      EXPECT_TRUE(e.file_size() > 0 || name.ends_with(".lock")) << e.path() << " is empty";
      fs::path built = fs::path(build_) / "bin" / name;
      // A file of the same name in the build folder gives the size the copy should have. Files the
      // script makes itself have no such counterpart and are held to the checks above.
      if (fs::exists(built)) {
        EXPECT_EQ(e.file_size(), fs::file_size(built)) << e.path() << " is cut short";
      }
    }
  }
}

TEST_F(SetupPrefix, MakesTheInstallation) {
  ASSERT_EQ(0, run());
  // The script must arrive at the same user name as the library, or the folders checked below
  // would lie elsewhere.
  std::string user = lumatap::user_name();
  for (std::string dir : {"Program Files", "ProgramData/Microsoft/Windows/Start Menu/Programs",
                          "users/Public/Favorites", "windows/system32"}) {
    EXPECT_TRUE(fs::is_directory(c(dir))) << dir;
  }
  for (std::string dir :
       {"Desktop", "Documents", "Favorites", "AppData/Roaming/Microsoft/Windows/Start Menu/Programs"}) {
    EXPECT_TRUE(fs::is_directory(c("users/" + user + "/" + dir))) << dir;
  }
  // A test installation never links to the user's own folders.
  EXPECT_FALSE(fs::is_symlink(c("users/" + user + "/Desktop")));
  EXPECT_FALSE(fs::is_symlink(c("users/" + user + "/Documents")));
  for (const char* hive : {"system.reg", "user.reg"}) {
    std::ifstream f(prefix_ / hive);
    std::string first;
    std::getline(f, first);
    EXPECT_EQ("REGEDIT4", first) << hive;
  }
  EXPECT_EQ("C:\\Program Files", read_value(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir"));
  // Every special folder the programs ask for is there.
  for (int csidl :
       {CSIDL_DESKTOPDIRECTORY, CSIDL_PERSONAL, CSIDL_FAVORITES, CSIDL_COMMON_FAVORITES, CSIDL_PROGRAMS,
        CSIDL_COMMON_PROGRAMS, CSIDL_WINDOWS, CSIDL_PROGRAM_FILES, CSIDL_APPDATA, CSIDL_STARTMENU}) {
    char path[MAX_PATH];
    // Creating is switched off, so a folder the script forgot fails here and is not quietly made
    // by the check.
    EXPECT_TRUE(SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE)) << csidl;
  }
}

TEST_F(SetupPrefix, SecondRunChangesAndLosesNothing) {
  ASSERT_EQ(0, run());
  // Setup itself writes "C:\Program Files" here, so a second run that put its defaults back would
  // show.
  write_value(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", "D:\\Apps");
  write_value(HKEY_CURRENT_USER, "Control Panel\\International", "LangID", "0407");
  // The temporary stream is closed at the end of the statement, so the note is on disk before the
  // tree is read.
  std::ofstream(c("users/" + lumatap::user_name() + "/Desktop/note.txt")) << "mine";
  // Taken after the edits, so it holds the user's changes as well as what the first run made.
  std::map<std::string, std::string> before = tree();
  ASSERT_EQ(0, run());
  EXPECT_EQ(before, tree());
  EXPECT_EQ("D:\\Apps", read_value(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir"));
  EXPECT_EQ("0407", read_value(HKEY_CURRENT_USER, "Control Panel\\International", "LangID"));
}

TEST_F(SetupPrefix, RunsHooksInNameOrder) {
  std::ofstream(hooks_ + "/10-first.reg")
      << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Hooked]\n\"Order\"=\"reg\"\n";
  // This hook asks for the value that the first one adds. Because of set -e it stops if the value
  // is missing, so hook-ran is written only when the .reg file was applied before it.
  std::ofstream(hooks_ + "/20-second.sh")
      << "#!/bin/sh\nset -e\n"
         "\"$LUMATAP_BUILD_DIR/bin/reg\" query 'HKLM\\Software\\Hooked' /v Order >/dev/null\n"
         "echo \"$LUMATAP_PREFIX\" > \"$LUMATAP_PREFIX/hook-ran\"\n";
  // A new file has no execute permission. This script gets it, while the next one goes without and
  // must be passed over.
  fs::permissions(hooks_ + "/20-second.sh", fs::perms::owner_all);
  std::ofstream(hooks_ + "/30-not-executable.sh") << "#!/bin/sh\ntouch \"$LUMATAP_PREFIX/must-not-exist\"\n";
  std::ofstream(hooks_ + "/40-notes.txt") << "ignored";
  ASSERT_EQ(0, run());
  EXPECT_EQ("reg", read_value(HKEY_LOCAL_MACHINE, "Software\\Hooked", "Order"));
  std::ifstream ran(prefix_ / "hook-ran");
  std::string line;
  std::getline(ran, line);
  // The hook has written down the prefix it was given, which must be this test's own.
  EXPECT_EQ(prefix_.string(), line);
  EXPECT_FALSE(fs::exists(prefix_ / "must-not-exist"));
}

TEST_F(SetupPrefix, KeepsExistingHives) {
  // SetUp removed the prefix, so it has to be made again to hold a hive from before the first run.
  fs::create_directories(prefix_);
  std::ofstream(prefix_ / "user.reg") << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Mine]\n\"Kept\"=\"yes\"\n";
  ASSERT_EQ(0, run());
  EXPECT_EQ("yes", read_value(HKEY_CURRENT_USER, "Mine", "Kept"));
}

}  // namespace
