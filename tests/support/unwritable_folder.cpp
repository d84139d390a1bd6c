#include "unwritable_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace lumatap::test {
namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& p) {
  std::string out = "'";
  for (char c : p.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::uintmax_t size_of(const fs::path& folder) {
  std::uintmax_t total = 0;
  for (auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) total += e.file_size();
  return total;
}

}  // namespace

UnwritableFolder::UnwritableFolder(const fs::path& folder, How how) : folder_(folder) {
  if (::geteuid() != 0) {
    if (how == How::Full) {
      why_not_ = "a full disk needs root (a tmpfs mount)";
      return;
    }
    for (auto& e : fs::recursive_directory_iterator(folder))
      if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::remove);
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
    chmodded_ = true;
    return;
  }
  fs::path copy = folder.string() + ".copy";
  std::error_code ec;
  fs::remove_all(copy, ec);
  fs::copy(folder, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) {
    why_not_ = "cannot copy " + folder.string() + ": " + ec.message();
    return;
  }
  // Room for the files and a little more, which the filler then takes.
  std::uintmax_t size = size_of(copy) + 4 * 1024 * 1024;
  if (!run("mount -t tmpfs -o size=" + std::to_string(size) + " tmpfs " + quoted(folder))) {
    why_not_ = "mount -t tmpfs is not allowed here";
    fs::remove_all(copy, ec);
    return;
  }
  mounted_ = true;
  fs::copy(copy, folder, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  fs::remove_all(copy);
  if (ec) {
    why_not_ = "cannot copy the files back: " + ec.message();
    return;
  }
  if (how == How::ReadOnly) {
    if (!run("mount -o remount,ro " + quoted(folder))) why_not_ = "cannot make the tmpfs read-only";
    return;
  }
  // Fill it to the last block.
  std::ofstream fill(folder / ".fill", std::ios::binary);
  std::vector<char> block(64 * 1024, 'x');
  while (fill.write(block.data(), static_cast<std::streamsize>(block.size()))) {
  }
  std::ofstream small(folder / ".fill-tail", std::ios::binary);
  while (small.put('x') && small.flush()) {
  }
}

SmallDisk::SmallDisk(const fs::path& folder, std::uintmax_t bytes) : folder_(folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (::geteuid() != 0)
    why_not_ = "a small disk needs root (a tmpfs mount)";
  else if (!run("mount -t tmpfs -o size=" + std::to_string(bytes) + " tmpfs " + quoted(folder)))
    why_not_ = "mount -t tmpfs is not allowed here";
}

SmallDisk::~SmallDisk() {
  if (ok()) run("umount -l " + quoted(folder_));
}

UnwritableFolder::~UnwritableFolder() {
  if (mounted_) run("umount -l " + quoted(folder_));
  if (chmodded_) {
    std::error_code ec;
    fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::add, ec);
    for (auto& e : fs::recursive_directory_iterator(folder_, ec))
      if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ec);
  }
}

}  // namespace lumatap::test
