#include "registry/hive_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <random>

#include "base/errors.h"
#include "base/prefix.h"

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
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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

// The file a hive's name leads to: links are followed to their end, so a
// linked hive keeps its link and has its target replaced.
std::string link_target(const std::string& path) {
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    ssize_t n = ::readlink(at.c_str(), to.data(), to.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= to.size()) return at;
    to.resize(static_cast<std::size_t>(n));
    at = to[0] == '/' ? to : std::filesystem::path(at).parent_path().string() + "/" + to;
  }
  return at;
}

std::string random_suffix() {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device rd;
  std::string out;
  for (int i = 0; i < 10; ++i) out.push_back(digits[rd() % 36]);
  return out;
}

constexpr std::string_view kTempMark = ".tmp-";

// A new temporary file beside `target`, made by this call alone: never an
// existing file, never through a link someone planted.
int create_temp(const std::string& target, std::string& tmp) {
  for (int tries = 0; tries < 100; ++tries) {
    tmp = target + std::string(kTempMark) + random_suffix();
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writers hold the hive's lock while their temporary file exists, so one
// found under the lock is a killed writer's: it is removed, never used.
void remove_dead_temps(const std::string& target) {
  std::filesystem::path t(target);
  std::string prefix = t.filename().string() + std::string(kTempMark);
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(t.parent_path(), ec)) {
    std::string name = e.path().filename().string();
    struct stat st;
    if (name.compare(0, prefix.size(), prefix) == 0 && ::lstat(e.path().c_str(), &st) == 0 &&
        S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
      ::unlink(e.path().c_str());
  }
}

// Keeps the damaged file under a name of its own, <hive>.damaged-<UTC time>,
// so no later damage overwrites an earlier one. Empty when it cannot be kept.
// A copy of the file open at `fd`, for file systems without hard links.
bool copy_to_new(int fd, const std::string& to) {
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) return false;
  char buf[65536];
  bool ok = true;
  for (off_t at = 0;;) {
    ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (!write_all(out, std::string(buf, static_cast<std::size_t>(n)))) {
      ok = false;
      break;
    }
    at += n;
  }
  ok = ok && ::fsync(out) == 0;
  ::close(out);
  if (!ok) ::unlink(to.c_str());
  return ok;
}

std::string keep_damaged(const std::string& target, int read_fd) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
  std::string base = target + ".damaged-" + stamp;
  for (int n = 1; n < 1000; ++n) {
    std::string kept = n == 1 ? base : base + "-" + std::to_string(n);
    if (::link(target.c_str(), kept.c_str()) == 0) return kept;
    if (errno == EEXIST) continue;
    if (read_fd < 0) return {};
    if (copy_to_new(read_fd, kept)) return kept;
    if (errno != EEXIST) return {};
  }
  return {};
}

void say_damage_kept(const Damage& damage, const std::string& kept) {
  std::fprintf(stderr,
               "%s: %zu damaged line(s) could not be read; the damaged file is kept as %s and only what "
               "was read soundly was written back\n",
               damage.file.c_str(), damage.error_count, kept.c_str());
}

// Writes the cached tree as the new hive file; the caller holds the file lock.
LONG store(Cache& c, HiveId id, std::string* kept_damaged) {
  std::string text;
  hive::write(*c.root, hive_root_name(id), text);
  std::string target = link_target(c.path);
  remove_dead_temps(target);
  std::string tmp;
  int fd = create_temp(target, tmp);
  if (fd < 0) return ERROR_CANTWRITE;
  auto fail = [&] {
    ::close(fd);
    ::unlink(tmp.c_str());
    return ERROR_CANTWRITE;
  };
  struct stat old;
  if (::stat(target.c_str(), &old) == 0) {
    // The new file is the hive's: its mode and, where we may give it, its owner.
    if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM)
      return fail();
    if (::fchmod(fd, old.st_mode & 07777) != 0) return fail();
  }
  if (!write_all(fd, text) || ::fsync(fd) != 0) return fail();
  // Lines the old file could not be read at are not written again: the old
  // file stays beside the new one, or nothing is written.
  std::string kept;
  if (c.damage.error_count > 0 && !c.missing) {
    kept = keep_damaged(target, c.fd);
    if (kept.empty()) return fail();
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) return fail();
  if (!kept.empty()) {
    say_damage_kept(c.damage, kept);
    if (kept_damaged) *kept_damaged = kept;
  }
  std::string dir = std::filesystem::path(target).parent_path().string();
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
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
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

LONG modify(HiveId id, FunctionRef<LONG(hive::Key& root, bool& changed)> fn, std::string* kept_damaged) {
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
  result = store(c, id, kept_damaged);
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
