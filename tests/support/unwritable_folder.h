// A folder made unwritable the ways a user's disk can be: read-only, or
// full. As root (where permissions stop nothing) a small tmpfs holding a
// copy of the folder's files is mounted over it; otherwise a read-only
// folder is made by its permissions and a full one is not available.
#pragma once
#include <filesystem>
#include <cstdint>
#include <string>

namespace lumatap::test {

class UnwritableFolder {
 public:
  enum class How { ReadOnly, Full };
  UnwritableFolder(const std::filesystem::path& folder, How how);
  ~UnwritableFolder();
  UnwritableFolder(const UnwritableFolder&) = delete;
  UnwritableFolder& operator=(const UnwritableFolder&) = delete;

  // Whether the folder is now unwritable; else why not (for a skip).
  bool ok() const { return why_not_.empty(); }
  const std::string& why_not() const { return why_not_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  bool chmodded_ = false;
  std::string why_not_;
};

// An empty folder on a disk of only `bytes` (a tmpfs; root only).
class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& folder, std::uintmax_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool ok() const { return why_not_.empty(); }
  const std::string& why_not() const { return why_not_; }

 private:
  std::filesystem::path folder_;
  std::string why_not_;
};

}  // namespace lumatap::test
