// A private installation folder for one test, and the locale set for it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/files.h"
#include "temp_dir.h"
#include "text/locale.h"

namespace lumatap::test {

class TempPrefix : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(prefix_ / "drive_c");
    setenv("LUMATAP_PREFIX", prefix_.c_str(), 1);
    use_locale("en_US");
    SetCurrentDirectoryA("C:\\");
  }
  void TearDown() override {
    SetCurrentDirectoryA("Z:\\");
    unsetenv("LC_ALL");
    lumatap::reload_locale();
    // A test may have made it unwritable; the folder goes with dir_.
    std::error_code ec;
    std::filesystem::permissions(prefix_, std::filesystem::perms::owner_all, ec);
  }
  void use_locale(const char* name) {
    setenv("LC_ALL", name, 1);
    lumatap::reload_locale();
  }
  std::string c(const std::string& rel = "") const {
    return (prefix_ / "drive_c").string() + (rel.empty() ? "" : "/" + rel);
  }
  void make_dirs(const std::string& rel) const { std::filesystem::create_directories(c(rel)); }
  void make_file(const std::string& rel) const {
    std::filesystem::create_directories(std::filesystem::path(c(rel)).parent_path());
    std::ofstream(c(rel)) << "x";
  }
  TempDir dir_{"prefix"};
  // Below dir_, so that what a test puts beside it goes too.
  std::filesystem::path prefix_ = dir_ / "prefix";
};

}  // namespace lumatap::test
