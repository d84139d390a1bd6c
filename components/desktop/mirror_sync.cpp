#include "mirror_sync.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "key_file.h"

namespace lumatap::desktop {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxManifestBytes = 16 * 1024 * 1024;
constexpr std::size_t kMaxMirroredFileBytes = 1024 * 1024;

const char* root_word(Root r) {
  switch (r) {
    case Root::programs:
      return "programs";
    case Root::common_programs:
      return "common-programs";
    case Root::favorites:
      return "favorites";
  }
  return "";
}

std::string hash_of(const std::string& bytes) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

using Key = std::pair<Root, std::string>;

// A mirrored file as the manifest remembers it: its content's hash and the
// size and change time it had then, so an untouched file need not be read.
struct Seen {
  std::string hash, stamp;
  bool operator==(const Seen&) const = default;
};

std::string stamp_of(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  return std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec);
}

std::map<Key, Seen> read_manifest(const std::string& path) {
  std::map<Key, Seen> out;
  auto text = read_bounded(path, kMaxManifestBytes);
  if (!text) return out;
  std::istringstream in(*text);
  std::string line;
  while (std::getline(in, line)) {
    std::size_t t1 = line.find('\t'), t2 = line.rfind('\t');
    if (t1 == std::string::npos || t2 == t1) continue;
    std::string word = line.substr(0, t1), rel = line.substr(t1 + 1, t2 - t1 - 1);
    // Only paths below the root: a damaged manifest must not reach further.
    if (rel.empty() || rel.front() == '/' || ("/" + rel + "/").find("/../") != std::string::npos) continue;
    std::string value = line.substr(t2 + 1);
    std::size_t blank = value.find(' ');
    Seen seen{value.substr(0, blank), blank == std::string::npos ? "" : value.substr(blank + 1)};
    for (Root r : {Root::programs, Root::common_programs, Root::favorites})
      if (word == root_word(r)) out[{r, rel}] = seen;
  }
  return out;
}

// The file's content hash now; read only when it may have changed since `seen`.
std::optional<std::string> current_hash(const std::string& path, const Seen* seen) {
  if (seen && !seen->stamp.empty() && stamp_of(path) == seen->stamp) return seen->hash;
  auto bytes = read_bounded(path, kMaxMirroredFileBytes);
  if (!bytes) return std::nullopt;
  return hash_of(*bytes);
}

// Folders left empty by a removal go too, up to the root.
void remove_empty_parents(fs::path p, const fs::path& root) {
  std::error_code ec;
  for (p = p.parent_path(); p != root && p.string().size() > root.string().size(); p = p.parent_path())
    if (!fs::remove(p, ec)) break;  // not empty (or gone): stop
}

}  // namespace

bool write_file_atomically(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::string tmp = path + ".new" + std::to_string(::getpid());
  FILE* f = std::fopen(tmp.c_str(), "wbe");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

SyncResult sync_folders(const std::vector<PlannedFile>& plan, const std::map<Root, std::string>& roots,
                        const std::string& manifest_path) {
  const std::map<Key, Seen> before = read_manifest(manifest_path);
  std::map<Key, Seen> after;
  SyncResult result;
  for (const PlannedFile& f : plan) {
    auto root = roots.find(f.root);
    if (root == roots.end()) continue;
    std::string path = root->second + "/" + f.path;
    std::string want = hash_of(f.bytes);
    auto was = before.find({f.root, f.path});
    auto now = current_hash(path, was == before.end() ? nullptr : &was->second);
    bool exists = now || fs::exists(fs::symlink_status(path));
    if (now && *now == want) {
      ++result.kept;
    } else if (exists && (was == before.end() || !now || *now != was->second.hash)) {
      continue;  // the user's own file, or ours changed by the user
    } else if (write_file_atomically(path, f.bytes)) {
      ++result.written;
    } else {
      continue;
    }
    after[{f.root, f.path}] = Seen{want, stamp_of(path)};
    result.ours.insert({f.root, f.path});
  }
  for (const auto& [key, seen] : before) {
    if (after.count(key)) continue;
    auto root = roots.find(key.first);
    if (root == roots.end()) continue;
    std::string path = root->second + "/" + key.second;
    if (current_hash(path, &seen) != seen.hash) continue;  // changed or gone: not ours to remove
    std::error_code ec;
    if (fs::remove(path, ec)) {
      ++result.removed;
      remove_empty_parents(path, root->second);
    }
  }
  if (after != before) {
    std::string text = "# Files mirrored from the desktop: root, path, content hash and size:time\n";
    for (const auto& [key, seen] : after)
      text +=
          std::string(root_word(key.first)) + "\t" + key.second + "\t" + seen.hash + " " + seen.stamp + "\n";
    write_file_atomically(manifest_path, text);
  }
  return result;
}

}  // namespace lumatap::desktop
