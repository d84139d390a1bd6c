// The real menuseed.exe against a temporary installation: the shortcut it
// writes, read by lnkinfo and by our own reader, in the Part's edge cases.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "files/paths.h"
#include "files/shell_folders.h"
#include "installation.h"
#include "process.h"
#include "shell/shelllink_format.h"
#include "text/locale.h"

namespace fs = std::filesystem;

namespace {

constexpr char kTarget[] = "C:\\Program Files\\Ketrel\\Lumatap Button Support\\Vantrel.exe";
constexpr char kRelativeTarget[] = "\\Ketrel\\Lumatap Button Support\\Vantrel.exe";
constexpr char kEnglishName[] = "Lumatap Button Support";

// lnkinfo's "Name : value" lines.
std::map<std::string, std::string> lnkinfo(const fs::path& file) {
  lumatap::test::Output o = lumatap::test::run({"lnkinfo", "-c", "windows-1252", file.string()});
  EXPECT_EQ(o.exit_code, 0) << o.out << o.err;
  const std::string out = o.out + o.err;
  std::map<std::string, std::string> fields;
  std::size_t at = 0;
  while (at < out.size()) {
    std::size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(at, end - at);
    at = end + 1;
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    key.erase(0, key.find_first_not_of(" \t"));
    key.erase(key.find_last_not_of(" \t") + 1);
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    fields[key] = value;
  }
  return fields;
}

class Menuseed : public testing::Test {
 protected:
  void SetUp() override {
    install_.use_in_this_process();
    unsetenv("LC_ALL");
    lumatap::reload_locale();
    ASSERT_TRUE(install_.setup());
    programs_ = *lumatap::dos_to_unix(*lumatap::special_folder_dos_path(CSIDL_PROGRAMS));
    admin_ = prefix_ / "drive_c/Program Files/Ketrel/Lumatap Button Support/Vantrel.exe";
    ASSERT_TRUE(fs::is_directory(programs_));
    ASSERT_TRUE(fs::exists(admin_)) << "the setup hook installs the stand-in";
    // The installation's sample shortcuts would hide what Menuseed wrote.
    for (const auto& e : fs::directory_iterator(programs_)) fs::remove_all(e.path());
    for (const auto& link : all_links()) fs::remove(prefix_ / link);
  }
  // Runs menuseed.exe with extra environment; returns its exit code.
  int run(const std::string& env = "", const std::string& locale = "en_US.UTF-8") {
    std::vector<std::string> vars = {install_.prefix_entry(), "XDG_DATA_HOME=" + data_home().string(),
                                     "LC_ALL=" + locale};
    if (!env.empty()) vars.push_back(env);
    return lumatap::test::run({lumatap::test::built_program("menuseed.exe").string()}, {.env = vars, .cwd = "/"})
        .exit_code;
  }
  fs::path data_home() const { return prefix_ / "xdg-data"; }
  // The desktop entries Menuseed wrote: file name to its "Key=value" lines.
  std::map<std::string, std::map<std::string, std::string>> entries() const {
    std::map<std::string, std::map<std::string, std::string>> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(data_home() / "applications", ec)) {
      auto& keys = out[e.path().filename().string()];
      std::ifstream in(e.path());
      std::string line;
      while (std::getline(in, line))
        if (auto eq = line.find('='); eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
  }
  void reg(const std::vector<std::string>& args) {
    lumatap::test::Output o = install_.reg(args);
    ASSERT_EQ(o.exit_code, 0) << o.out << o.err;
  }
  void use_admin_fixture(const char* name) {
    fs::copy_file(std::string(LUMATAP_MENUSEED_FIXTURES) + "/" + name + ".exe", admin_,
                  fs::copy_options::overwrite_existing);
  }
  // Every shortcut file anywhere in the installation, relative to it.
  std::vector<std::string> all_links() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(prefix_))
      if (e.path().filename().string().ends_with(".lnk"))
        out.push_back(fs::relative(e.path(), prefix_).string());
    return out;
  }
  std::vector<std::string> programs_entries() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(programs_)) out.push_back(e.path().filename().string());
    return out;
  }
  // The one shortcut: its name in the Programs folder and nowhere else.
  fs::path only_link(const std::string& file_name) {
    EXPECT_EQ(programs_entries(), std::vector<std::string>{file_name});
    EXPECT_EQ(all_links().size(), 1u);
    return programs_ / file_name;
  }
  void expect_link(const fs::path& file, const std::string& target, bool local) {
    auto info = lnkinfo(file);
    EXPECT_EQ(info[local ? "Local path" : "Relative path"], target);
    EXPECT_EQ(info["Command line arguments"], "/SHOW_CONFIGURATION");
    EXPECT_EQ(info["Icon location"], target);
    EXPECT_EQ(info["Icon index"], "0");
    auto ours = lumatap::read_shell_link(file.string());
    ASSERT_TRUE(ours);
    EXPECT_EQ(ours->target, target);
    EXPECT_EQ(ours->arguments, "/SHOW_CONFIGURATION");
    EXPECT_EQ(ours->icon_location, target);
    EXPECT_EQ(ours->icon_index, 0);
    EXPECT_EQ(ours->working_dir, "");
    EXPECT_EQ(ours->description, "");
    EXPECT_EQ(ours->show_command, DWORD{SW_SHOWNORMAL});
  }

  lumatap::test::Installation install_;
  const fs::path prefix_ = install_.prefix();
  fs::path programs_, admin_;
};

TEST_F(Menuseed, NormalCaseInTheTestsLanguage) {
  struct Case {
    const char* locale;
    const char* file_name;  // UTF-8 on disk
  };
  const Case cases[] = {
      {"en_US.UTF-8", "Lumatap Button Support.lnk"},
      {"de_DE.UTF-8", "Lumatap-Tastenunterstützung.lnk"},
      {"ja_JP.UTF-8", "Lumatap ボタン サポート.lnk"},  // code page 932 on the way
      {"zh_TW.UTF-8", "Lumatap 按鈕支援.lnk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    for (const auto& e : fs::directory_iterator(programs_)) fs::remove(e.path());
    fs::remove_all(data_home());
    ASSERT_EQ(run("", c.locale), 0);
    fs::path file = only_link(c.file_name);
    expect_link(file, kTarget, true);
    auto ours = lumatap::read_shell_link(file.string());
    ASSERT_TRUE(ours);
    EXPECT_EQ(ours->file_size, fs::file_size(admin_));  // the target's own facts

    // The same shortcut in the desktop's menu, under the link's name.
    auto written = entries();
    ASSERT_EQ(written.size(), 1u);
    const auto& [entry_file, keys] = *written.begin();
    std::string name = c.file_name;
    EXPECT_EQ(keys.at("Name"), name.substr(0, name.size() - 4));
    EXPECT_EQ(keys.at("Exec"), "\"env\" \"LUMATAP_PREFIX=" + prefix_.string() + "\" \"" + admin_.string() +
                                   "\" \"/SHOW_CONFIGURATION\"");
    EXPECT_EQ(keys.at("TryExec"), admin_.string());
    EXPECT_EQ(keys.at("X-Lumatap-Link"), file.string());
    // The administration program's first icon, in the icon theme's sizes.
    for (const char* size : {"16x16", "32x32"})
      EXPECT_TRUE(fs::exists(data_home() / "icons/hicolor" / size / "apps" / (keys.at("Icon") + ".png"))) << size;
    lumatap::test::Output said =
        lumatap::test::run({"desktop-file-validate", (data_home() / "applications" / entry_file).string()});
    EXPECT_EQ(said.exit_code, 0) << said.out << said.err;
    EXPECT_EQ(said.out + said.err, "");
  }
}

TEST_F(Menuseed, TheMenuEntryStartsTheAdministrationProgram) {
  ASSERT_EQ(run(), 0);
  // Then a stand-in that notes its arguments and the installation it runs in.
  fs::path noted = prefix_ / "started.txt";
  // Beside itself, so the script names no path that would need quoting.
  std::ofstream(admin_, std::ios::trunc) << "#!/bin/sh\necho \"$LUMATAP_PREFIX $*\" >\"$LUMATAP_PREFIX/started.txt\"\n";
  auto written = entries();
  ASSERT_EQ(written.size(), 1u);
  // The Exec value as a launcher runs it: string escapes, then the quoting
  // (the shell's double quotes undo both of ours here).
  std::string exec = written.begin()->second.at("Exec");
  std::string unescaped;
  for (std::size_t i = 0; i < exec.size(); ++i) unescaped += exec[i] == '\\' ? exec[++i] : exec[i];
  ASSERT_EQ(std::system(("env -u LUMATAP_PREFIX " + unescaped).c_str()), 0) << unescaped;
  std::ifstream in(noted);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, prefix_.string() + " /SHOW_CONFIGURATION");
}

TEST_F(Menuseed, RealWindowsAdministrationProgram) {
  use_admin_fixture("vantrel");
  ASSERT_EQ(run("", "de_DE.UTF-8"), 0);
  fs::path file = only_link("Lumatap-Tastenunterstützung.lnk");
  expect_link(file, kTarget, true);
  EXPECT_EQ(lumatap::read_shell_link(file.string())->file_size, fs::file_size(admin_));
}

TEST_F(Menuseed, WithoutProgramFilesDirTheTargetIsRootRelative) {
  reg({"delete", "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "/v", "ProgramFilesDir", "/f"});
  ASSERT_EQ(run(), 0);
  // The program is not found there, so the name is empty too.
  expect_link(only_link(".lnk"), kRelativeTarget, false);
}

TEST_F(Menuseed, WithoutAdministrationProgramTheLinkIsStillWritten) {
  fs::remove(admin_);
  ASSERT_EQ(run(), 0);
  fs::path file = only_link(".lnk");
  expect_link(file, kTarget, true);
  EXPECT_EQ(lumatap::read_shell_link(file.string())->file_size, 0u);
  // A menu entry needs a name to show.
  EXPECT_TRUE(entries().empty());
}

TEST_F(Menuseed, RunningTwiceRewritesTheOneShortcut) {
  ASSERT_EQ(run(), 0);
  fs::path file = programs_ / (std::string(kEnglishName) + ".lnk");
  ASSERT_TRUE(fs::exists(file));
  std::ofstream(file, std::ios::trunc) << "damaged";
  ASSERT_EQ(run(), 0);
  expect_link(only_link(std::string(kEnglishName) + ".lnk"), kTarget, true);
  EXPECT_EQ(entries().size(), 1u);  // rewritten too, not doubled
}

TEST_F(Menuseed, RuntimeFailingToStartWritesNothing) {
  EXPECT_EQ(run("LUMATAP_TEST_COM_INIT_FAIL=1"), 0);
  EXPECT_TRUE(programs_entries().empty());
  EXPECT_TRUE(all_links().empty());
  EXPECT_TRUE(entries().empty());
}

TEST_F(Menuseed, EveryFormOfTheFoldersName) {
  for (const char* form : {"wstr", "offset", "cstr"}) {
    SCOPED_TRACE(form);
    for (const auto& e : fs::directory_iterator(programs_)) fs::remove(e.path());
    ASSERT_EQ(run(std::string("LUMATAP_TEST_STRRET=") + form), 0);
    expect_link(only_link(std::string(kEnglishName) + ".lnk"), kTarget, true);
  }
  // A form the program does not know gives no folder, and no file anywhere.
  for (const auto& e : fs::directory_iterator(programs_)) fs::remove(e.path());
  ASSERT_EQ(run("LUMATAP_TEST_STRRET=other"), 0);
  EXPECT_TRUE(all_links().empty());
}

TEST_F(Menuseed, NamesThatArePathsStayInThePrograms) {
  struct Case {
    const char* fixture;
    const char* file_name;
  };
  const Case cases[] = {
      {"name_dotdot", "evil.lnk"},  // "..\..\evil"
      {"name_slash", "b.lnk"},      // "a/b"
      {"name_nested", "z.lnk"},     // "x\y\z"
      {"name_dots", ".lnk"},        // ".."
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    for (const auto& e : fs::directory_iterator(programs_)) fs::remove(e.path());
    use_admin_fixture(c.fixture);
    ASSERT_EQ(run(), 0);
    expect_link(only_link(c.file_name), kTarget, true);
  }
}

TEST_F(Menuseed, OverlongProgramFilesDirIsTreatedAsMissing) {
  std::string dir = "C:\\" + std::string(297, 'P');  // 300 bytes
  reg({"add", "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "/v", "ProgramFilesDir", "/t", "REG_SZ", "/d", dir, "/f"});
  ASSERT_EQ(run(), 0);
  expect_link(only_link(".lnk"), kRelativeTarget, false);
  // One that just fits is used as it is.
  std::string fits = "C:\\" + std::string(200, 'P');
  reg({"add", "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "/v", "ProgramFilesDir", "/t", "REG_SZ", "/d", fits, "/f"});
  for (const auto& e : fs::directory_iterator(programs_)) fs::remove(e.path());
  ASSERT_EQ(run(), 0);
  expect_link(only_link(".lnk"), fits + kRelativeTarget, true);
}

}  // namespace
