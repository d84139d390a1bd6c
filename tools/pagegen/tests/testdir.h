// Scratch folders and programs of the pagegen tests, on the shared test support.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process.h"
#include "temp_dir.h"

namespace pagegen::test {

// A scratch folder per test, removed afterwards; names below it as text.
class ScratchDir : public lumatap::test::TempDir {
 public:
  ScratchDir() : TempDir("pagegen") {}
  std::string operator/(const std::string& name) const { return (path() / name).string(); }
};

inline std::string slurp(const std::string& path) { return lumatap::test::read_file(path); }
inline void spit(const std::string& path, const std::string& data) { lumatap::test::write_file(path, data); }

// Runs a program with these arguments; returns its exit code and what it wrote to stderr.
inline int run(const std::vector<std::string>& argv, std::string* err_text) {
  lumatap::test::Output o = lumatap::test::run(argv);
  if (err_text) *err_text = o.err;
  return o.exit_code;
}

}  // namespace pagegen::test
