// A scratch folder per test, removed afterwards, and running commands.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace pagegen::test {

class ScratchDir {
 public:
  ScratchDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("pagegen-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void spit(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command line; returns its exit status and what it wrote to stderr.
inline int run(const std::string& command, std::string* err_text, const ScratchDir& dir) {
  std::string err_file = dir / "stderr.txt";
  int status = std::system((command + " 2>" + quote(err_file)).c_str());
  if (err_text) *err_text = slurp(err_file);
  // std::system gives the wait status: exit code in the second byte, signal in the low bits.
  return (status & 0x7f) == 0 ? (status >> 8) & 0xff : -1;
}

}  // namespace pagegen::test
