#include "win32/hive_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "win32/errors.h"
#include "win32/prefix.h"

namespace lumatap::registry {
namespace {

// What a cached tree was read from. The file descriptor stays open so the
// inode cannot be freed and reused by a later file: an equal (dev, inode,
// size, mtime) then really means the same, unchanged file.
struct Cache {
  std::string path;
  int fd = -1;
  bool missing = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  std::int64_t mtime_ns = 0;
  std::unique_ptr<hive::Key> root;
  Damage damage;
  bool valid = false;
  // Changes whenever `root` or `valid` may have changed; never 0.
  std::uint64_t generation = 1;
};

// The hive file names, rebuilt only when the variables the prefix comes from
// change; the caller holds state().mutex.
struct FileNames {
  bool valid = false;
  std::string prefix_env, home_env;
  bool has_prefix = false, has_home = false;
  std::string files[2];
};

// Function-local, so layer calls made during other files' static
// initialisation find the state already built.
struct State {
  std::mutex mutex;
  Cache cache[2];
  FileNames names;
  std::uint64_t generations = 1;
};
State& state() {
  static State s;
  return s;
}

bool same_env(const char* now, bool had, const std::string& before) {
  return now ? had && before == now : !had;
}

const std::string& current_file(HiveId id) {
  const char* prefix = std::getenv("LUMATAP_PREFIX");
  const char* home = std::getenv("HOME");
  FileNames& n = state().names;
  if (!n.valid || !same_env(prefix, n.has_prefix, n.prefix_env) || !same_env(home, n.has_home, n.home_env)) {
    n.has_prefix = prefix != nullptr;
    n.prefix_env = prefix ? prefix : "";
    n.has_home = home != nullptr;
    n.home_env = home ? home : "";
    n.files[0] = hive_file(HiveId::Machine);
    n.files[1] = hive_file(HiveId::User);
    n.valid = true;
  }
  return n.files[static_cast<int>(id)];
}

std::int64_t mtime_of(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The caller holds state().mutex.
void bump(Cache& c) { c.generation = ++state().generations; }

std::int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void reset(Cache& c) {
  bump(c);
  if (c.fd >= 0) ::close(c.fd);
  c.fd = -1;
  c.valid = false;
  c.missing = false;
  c.root.reset();
  c.damage = {};
}

void set_identity(Cache& c, int fd, const struct stat& st) {
  if (c.fd >= 0 && c.fd != fd) ::close(c.fd);
  c.fd = fd;
  c.missing = false;
  c.dev = st.st_dev;
  c.ino = st.st_ino;
  c.size = st.st_size;
  c.mtime_ns = mtime_of(st);
}

bool same_file(const Cache& c, const struct stat& st) {
  return c.valid && !c.missing && c.dev == st.st_dev && c.ino == st.st_ino && c.size == st.st_size &&
         c.mtime_ns == mtime_of(st);
}

void parse_into(Cache& c, HiveId id, std::string_view text) {
  auto root = std::make_unique<hive::Key>();
  hive::Document report = hive::parse_tree(text, hive_root_name(id), *root);
  c.damage.file = c.path;
  c.damage.errors = std::move(report.errors);
  c.damage.error_count = report.error_count;
  c.root = std::move(root);
  bump(c);
}

// Brings the cache up to date with the file; the caller holds state().mutex.
void refresh(Cache& c, HiveId id) {
  const std::string& path = current_file(id);
  if (c.path != path) {
    reset(c);
    c.path = path;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (c.valid && c.missing) return;
    reset(c);
    c.root = std::make_unique<hive::Key>();
    c.damage.file = path;
    if (errno != ENOENT && errno != ENOTDIR) {
      c.damage.errors.push_back({0, "cannot read the hive file"});
      c.damage.error_count = 1;
    }
    c.missing = true;
    c.valid = true;
    return;
  }
  if (same_file(c, st)) return;

  reset(c);
  c.path = path;
  c.root = std::make_unique<hive::Key>();
  c.damage.file = path;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat fst;
  if (fd < 0 || ::fstat(fd, &fst) != 0 || !S_ISREG(fst.st_mode)) {
    if (fd >= 0) ::close(fd);
    c.damage.errors.push_back({0, "cannot read the hive file"});
    c.damage.error_count = 1;
    // Not cached: the next access tries again.
    return;
  }
  std::string text;
  std::size_t limit = hive::kMaxHiveFileSize + 1;
  text.resize(std::min<std::size_t>(static_cast<std::size_t>(fst.st_size) + 1, limit));
  std::size_t got = 0;
  for (;;) {
    if (got == text.size()) {
      if (text.size() >= limit) break;
      text.resize(std::min(limit, text.size() * 2 + 4096));
    }
    ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  parse_into(c, id, text);
  set_identity(c, fd, fst);
  c.valid = true;
}

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes the cached tree as the new hive file; the caller holds the file lock.
LONG store(Cache& c, HiveId id) {
  std::string text;
  hive::write(*c.root, hive_root_name(id), text);
  std::string tmp = c.path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return ERROR_CANTWRITE;
  if (!write_all(fd, text) || ::fsync(fd) != 0) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return ERROR_CANTWRITE;
  }
  // Lines the old file could not be read at are not written again; keep the
  // old file beside the new one so they are not lost.
  if (c.damage.error_count > 0 && !c.missing) {
    std::string kept = c.path + ".damaged";
    ::unlink(kept.c_str());
    if (::link(c.path.c_str(), kept.c_str()) != 0) { /* best effort */
    }
  }
  if (::rename(tmp.c_str(), c.path.c_str()) != 0) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return ERROR_CANTWRITE;
  }
  std::string dir = std::filesystem::path(c.path).parent_path().string();
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    c.valid = false;
    bump(c);
    return ERROR_SUCCESS;
  }
  set_identity(c, fd, st);
  c.damage = {};
  c.damage.file = c.path;
  bump(c);
  return ERROR_SUCCESS;
}

class FileLock {
 public:
  explicit FileLock(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace

const char* hive_root_name(HiveId id) {
  return id == HiveId::Machine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

std::string hive_file(HiveId id) {
  return prefix_dir() + (id == HiveId::Machine ? "/system.reg" : "/user.reg");
}

bool locate(std::string_view full_key, KeyLocation& out) {
  std::size_t sep = full_key.find('\\');
  std::string_view root = full_key.substr(0, sep);
  std::string_view rest = sep == std::string_view::npos ? std::string_view() : full_key.substr(sep + 1);
  while (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
  if (hive::names_equal(root, "HKLM") || hive::names_equal(root, "HKEY_LOCAL_MACHINE")) {
    out = {HiveId::Machine, std::string(rest), "HKEY_LOCAL_MACHINE", ""};
  } else if (hive::names_equal(root, "HKCU") || hive::names_equal(root, "HKEY_CURRENT_USER")) {
    out = {HiveId::User, std::string(rest), "HKEY_CURRENT_USER", ""};
  } else if (hive::names_equal(root, "HKCR") || hive::names_equal(root, "HKEY_CLASSES_ROOT")) {
    std::string path = "Software\\Classes";
    if (!rest.empty()) {
      path += '\\';
      path.append(rest);
    }
    out = {HiveId::Machine, path, "HKEY_CLASSES_ROOT", "Software\\Classes"};
  } else {
    return false;
  }
  return true;
}

LONG read(HiveId id, FunctionRef<LONG(const hive::Key& root)> fn, Seen* seen) {
  std::lock_guard lock(state().mutex);
  Cache& c = state().cache[static_cast<int>(id)];
  refresh(c, id);
  if (seen) *seen = {c.valid ? c.generation : 0, steady_ns()};
  return fn(*c.root);
}

LONG read_again(HiveId id, const Seen& seen, FunctionRef<LONG(const hive::Key& root)> fn) {
  std::lock_guard lock(state().mutex);
  Cache& c = state().cache[static_cast<int>(id)];
  bool reuse = c.valid && seen.generation == c.generation && steady_ns() - seen.checked_ns < kReuseWindowNs;
  if (!reuse) refresh(c, id);
  return fn(*c.root);
}

LONG modify(HiveId id, FunctionRef<LONG(hive::Key& root, bool& changed)> fn) {
  std::lock_guard lock(state().mutex);
  Cache& c = state().cache[static_cast<int>(id)];
  std::string path = current_file(id);
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  FileLock file_lock(path + ".lock");
  if (!file_lock.held()) return ERROR_CANTWRITE;
  refresh(c, id);
  if (!c.valid) return ERROR_CANTREAD;
  bool changed = false;
  LONG result;
  try {
    result = fn(*c.root, changed);
  } catch (...) {
    reset(c);
    throw;
  }
  if (!changed) return result;
  if (result != ERROR_SUCCESS) {
    reset(c);
    return result;
  }
  result = store(c, id);
  if (result != ERROR_SUCCESS) reset(c);
  return result;
}

std::unique_ptr<hive::Key> snapshot(HiveId id, Damage* damage) {
  std::lock_guard lock(state().mutex);
  Cache& c = state().cache[static_cast<int>(id)];
  refresh(c, id);
  if (damage) *damage = c.damage;
  return c.root->clone();
}

std::int64_t last_write_ns(HiveId id) {
  std::lock_guard lock(state().mutex);
  const Cache& c = state().cache[static_cast<int>(id)];
  return c.valid && !c.missing ? c.mtime_ns : 0;
}

}  // namespace lumatap::registry
