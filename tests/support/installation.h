// A temporary installation made by the real setup step (tools/setup-prefix)
// from this build, in a folder of its own, and the registry tool on it.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "process.h"
#include "temp_dir.h"

namespace lumatap::test {

// The folders ctest gives every test (LUMATAP_BINARY_DIR, LUMATAP_SOURCE_DIR).
std::filesystem::path build_dir();
std::filesystem::path source_dir();
// A program of the build: build_dir()/bin/name.
std::filesystem::path built_program(const std::string& name);

class Installation {
 public:
  // The folder is made at once; the installation by setup().
  Installation();

  // Runs the setup step with a private home (Desktop and Documents inside
  // the folder); the failure carries its log.
  ::testing::AssertionResult setup();
  // Points LUMATAP_PREFIX of this test process at the installation, so code
  // of the platform layer under test sees it; the old value comes back at the end.
  void use_in_this_process();
  ~Installation();

  // The test's folder (logs, sockets' runtime folder, own files) and the prefix below it.
  const std::filesystem::path& dir() const { return dir_.path(); }
  const std::filesystem::path& prefix() const { return prefix_; }
  std::filesystem::path drive_c() const { return prefix_ / "drive_c"; }
  // Where the setup step puts the button components, the key service and press.
  std::filesystem::path support_folder() const;
  // "LUMATAP_PREFIX=<prefix>", for a child's environment and find_processes.
  std::string prefix_entry() const { return "LUMATAP_PREFIX=" + prefix_.string(); }
  // Keeps the folder after the test (to look at after a failure).
  void keep() { dir_.keep(); }

  // The registry tool on this installation: reg({"query", "HKCU\\..."}).
  Output reg(const std::vector<std::string>& args) const;
  // Imports a REGEDIT4 text (the header is added); true when it succeeded.
  bool import(const std::string& body) const;
  // A REG_SZ value, "" when there is none.
  std::string string_value(const std::string& key, const std::string& name) const;
  // A value of a button's user setting (HKCU\...\Buttons\<button>).
  std::string user_value(int button, const std::string& name) const;
  // The keyboard Brisklet shows: desktop, desktopsmb, portable4, portable6.
  void set_machine_type(const std::string& type) const;

 private:
  TempDir dir_;
  std::filesystem::path prefix_;
  bool prefix_set_ = false;
  std::optional<std::string> old_prefix_;
};

}  // namespace lumatap::test
