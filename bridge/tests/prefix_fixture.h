// A temporary installation for one test: its own prefix folder, set up by the
// real setup script, with helpers to write files and registry values.
#pragma once
#include <string>
#include <vector>

#include "installation.h"

namespace bridge_test {

std::string source_dir();
std::string binary_dir();

class TempPrefix {
 public:
  TempPrefix();
  ~TempPrefix();
  TempPrefix(const TempPrefix&) = delete;
  TempPrefix& operator=(const TempPrefix&) = delete;

  const std::string& dir() const { return dir_; }
  std::string drive_c() const { return dir_ + "/drive_c"; }
  // Runs the reg tool with these arguments; true when it succeeded.
  bool reg(const std::vector<std::string>& args) const { return installation_.reg(args).exit_code == 0; }
  // Imports a REGEDIT4 text (the header is added).
  bool import(const std::string& body) const { return installation_.import(body); }
  // Writes a file below drive_c (Unix-relative path), making its folders.
  std::string write_file(const std::string& relative, const std::string& content,
                         bool executable = false) const;
  // Copies the recording test program to that place below drive_c.
  std::string install_recorder(const std::string& relative) const;

 private:
  lumatap::test::Installation installation_;
  std::string dir_;
};

}  // namespace bridge_test
