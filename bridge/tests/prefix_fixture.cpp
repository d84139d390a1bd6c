#include "prefix_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "files/paths.h"
#include "text/locale.h"

namespace fs = std::filesystem;

namespace bridge_test {

std::string source_dir() { return lumatap::test::source_dir().string(); }
std::string binary_dir() { return lumatap::test::build_dir().string(); }

TempPrefix::TempPrefix() : dir_(installation_.prefix().string()) {
  installation_.use_in_this_process();
  EXPECT_TRUE(installation_.setup());
  lumatap::reload_locale();
  lumatap::set_current_dos_directory("C:\\");
}

TempPrefix::~TempPrefix() = default;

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
