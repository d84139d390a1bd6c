// A private installation folder for one test, and the locale set for it.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/files.h"
#include "text/locale.h"

namespace lumatap::test {

class TempPrefix : public testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
    prefix_ = std::filesystem::temp_directory_path() / ("lumatap-" + std::string(t->test_suite_name()) + "-" +
                                                        t->name() + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(prefix_);
    std::filesystem::create_directories(prefix_ / "drive_c");
    setenv("LUMATAP_PREFIX", prefix_.c_str(), 1);
    use_locale("en_US");
    SetCurrentDirectoryA("C:\\");
  }
  void TearDown() override {
    SetCurrentDirectoryA("Z:\\");
    unsetenv("LC_ALL");
    lumatap::reload_locale();
    std::error_code ec;
    std::filesystem::permissions(prefix_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(prefix_, ec);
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
  std::filesystem::path prefix_;
};

}  // namespace lumatap::test
