#include "prefix_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "win32/locale.h"
#include "win32/paths.h"

namespace fs = std::filesystem;

namespace bridge_test {

std::string source_dir() {
  const char* s = std::getenv("LUMATAP_SOURCE_DIR");
  return s ? s : "";
}
std::string binary_dir() {
  const char* b = std::getenv("LUMATAP_BINARY_DIR");
  return b ? b : "";
}

std::string sh_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

TempPrefix::TempPrefix() {
  std::random_device rd;
  dir_ =
      (fs::temp_directory_path() / ("bridge-prefix-" + std::to_string(rd()) + std::to_string(rd()))).string();
  fs::create_directories(dir_);
  if (const char* p = std::getenv("LUMATAP_PREFIX")) {
    had_prefix_ = true;
    old_prefix_ = p;
  }
  ::setenv("LUMATAP_PREFIX", dir_.c_str(), 1);
  std::string cmd = "LUMATAP_SETUP_PRIVATE_HOME=1 LUMATAP_BUILD_DIR=" + sh_quote(binary_dir()) + " " +
                    sh_quote(source_dir() + "/tools/setup-prefix") + " >/dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  lumatap::reload_locale();
  lumatap::set_current_dos_directory("C:\\");
}

TempPrefix::~TempPrefix() {
  std::error_code ec;
  fs::remove_all(dir_, ec);
  if (had_prefix_) {
    ::setenv("LUMATAP_PREFIX", old_prefix_.c_str(), 1);
  } else {
    ::unsetenv("LUMATAP_PREFIX");
  }
}

bool TempPrefix::reg(const std::string& args) const {
  std::string cmd = sh_quote(binary_dir() + "/bin/reg") + " " + args + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

bool TempPrefix::import(const std::string& body) const {
  std::string file = dir_ + "/import-" + std::to_string(std::hash<std::string>{}(body)) + ".reg";
  std::ofstream(file, std::ios::binary) << "REGEDIT4\n\n" << body << "\n";
  return reg("import " + sh_quote(file));
}

std::string TempPrefix::write_file(const std::string& relative, const std::string& content,
                                   bool executable) const {
  fs::path p = fs::path(drive_c()) / relative;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
  if (executable) fs::permissions(p, fs::perms::owner_all, fs::perm_options::add);
  return p.string();
}

std::string TempPrefix::install_recorder(const std::string& relative) const {
  fs::path p = fs::path(drive_c()) / relative;
  fs::create_directories(p.parent_path());
  fs::copy_file(binary_dir() + "/bin/lumatap_shell_execute_recorder", p,
                fs::copy_options::overwrite_existing);
  return p.string();
}

}  // namespace bridge_test
