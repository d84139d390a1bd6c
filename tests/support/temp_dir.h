// A temporary folder for one test, removed at the end unless kept.
#pragma once
#include <filesystem>
#include <string>

namespace lumatap::test {

class TempDir {
 public:
  // Under the system's temporary folder as "<prefix>-XXXXXX". Keep the
  // prefix short: sockets go below it, and socket paths have a length limit.
  explicit TempDir(const std::string& prefix = "lt");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }
  // Leaves the folder in place at the end (to look at after a failure).
  void keep() { keep_ = true; }

 private:
  std::filesystem::path path_;
  bool keep_ = false;
};

// The whole content of a file, "" when it cannot be read.
std::string read_file(const std::filesystem::path& p);
void write_file(const std::filesystem::path& p, const std::string& content);

}  // namespace lumatap::test
