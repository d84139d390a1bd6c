#include "files/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "base/errors.h"
#include "base/prefix.h"
#include "text/text.h"
#include "text/utf.h"

namespace lumatap {
namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Lead bytes of the double-byte code pages all lie above 0x80.
bool is_lead(UINT cp, char c) {
  return static_cast<unsigned char>(c) > 0x80 && IsDBCSLeadByteEx(cp, static_cast<BYTE>(c));
}

// Splits on separators, skipping trail bytes of double-byte characters.
std::vector<std::string_view> split_dos(std::string_view s, UINT cp) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (is_lead(cp, s[i]) && i + 1 < s.size()) {
      ++i;
      continue;
    }
    if (is_sep(s[i])) {
      if (i > start) parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < s.size()) parts.push_back(s.substr(start));
  return parts;
}

// Where each component of a DOS path being built begins (its separator
// included), so ".." can take the last one off.
class PartStarts {
 public:
  void push(size_t at) {
    if (n_ < kInline)
      inline_[n_] = at;
    else
      more_.push_back(at);
    ++n_;
  }
  bool empty() const { return n_ == 0; }
  size_t pop() {
    --n_;
    if (n_ < kInline) return inline_[n_];
    size_t at = more_.back();
    more_.pop_back();
    return at;
  }

 private:
  static constexpr size_t kInline = 32;
  size_t inline_[kInline];
  size_t n_ = 0;
  std::vector<size_t> more_;
};

// Appends the components of s to a full DOS path ("C:\" and names joined by
// single backslashes), applying "." and "..". Separators are found as
// split_dos finds them.
void append_parts(std::string& full, PartStarts& starts, std::string_view s, UINT cp) {
  auto take = [&](std::string_view p) {
    if (p == ".") return;
    if (p == "..") {
      if (!starts.empty()) full.resize(starts.pop());
      return;
    }
    starts.push(full.size());
    if (full.size() > 3) full += '\\';
    full += p;
  };
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (is_lead(cp, s[i]) && i + 1 < s.size()) {
      ++i;
      continue;
    }
    if (is_sep(s[i])) {
      if (i > start) take(s.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < s.size()) take(s.substr(start));
}

std::string lexical_unix(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string_view p = path.substr(start, i - start);
      if (p == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!p.empty() && p != ".") {
        parts.emplace_back(p);
      }
      start = i + 1;
    }
  }
  std::string s;
  for (const std::string& p : parts) s += "/" + p;
  return s.empty() ? "/" : s;
}

// --- Case folding of UTF-8 names: ASCII, Latin-1, Latin Extended-A, Greek,
// Cyrillic and full-width Latin, which covers the supported code pages.

char32_t fold_char(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c < 0x80) return c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0xFF) return 0x178;
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c & ~1u;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x3B1 && c <= 0x3C9) return c - 32;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 32;
  return c;
}

// Bytes that are not well-formed UTF-8 are kept as they are.
std::string fold(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += upper_ascii(static_cast<char>(c));
      ++i;
      continue;
    }
    auto cp = utf::decode(s, i);
    if (!cp) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    utf::append_utf8(out, fold_char(*cp));
  }
  return out;
}

// --- Directory listings by folded name. A listing stays valid while its
// directory keeps its identity and modification time: every creation,
// removal or rename of an entry changes that time, so a listing that still
// matches answers misses as well as hits without reading the directory.

struct Listing {
  dev_t dev = 0;
  ino_t ino = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t ctime_ns = 0;  // changes with the permissions too
  bool searchable = false;
  // Read while the modification time was too recent to tell later changes
  // from it (they may land on the same clock tick): good only once.
  bool racy = false;
  std::unordered_map<std::string, std::string> by_fold;
  struct Entry {
    ino_t ino;
    unsigned char type;  // DT_*
  };
  std::unordered_map<std::string, Entry> names;
  // Kept open, so the directory can be checked again without a path walk.
  int fd = -1;

  Listing() = default;
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;
  ~Listing() {
    if (fd >= 0) close(fd);
  }
};

// Each listing holds a file descriptor.
constexpr size_t kMaxListings = 64;
std::mutex cache_mutex;
std::unordered_map<std::string, std::shared_ptr<const Listing>> cache;

std::int64_t ns_of(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool same_directory(const Listing& l, const struct stat& st) {
  return !l.racy && l.dev == st.st_dev && l.ino == st.st_ino && l.mtime_ns == ns_of(st.st_mtim) &&
         l.ctime_ns == ns_of(st.st_ctim);
}

// A time stamp whose fraction is zero comes from a file system that keeps
// whole (or even two) seconds; others tick at least every 10 ms.
bool too_recent(std::int64_t mtime) {
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return true;
  std::int64_t now_ns = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  std::int64_t tick = mtime % 1000000000 == 0 ? 3000000000 : 20000000;
  return now_ns - mtime < tick;
}

std::shared_ptr<const Listing> read_listing(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // The time is taken before the entries, so a change while reading leaves
  // the listing older than the directory, never the other way round.
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return nullptr;
  }
  int kept = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  DIR* d = fdopendir(fd);
  if (!d) {
    close(fd);
    if (kept >= 0) close(kept);
    return nullptr;
  }
  auto listing = std::make_shared<Listing>();
  listing->fd = kept;
  listing->dev = st.st_dev;
  listing->ino = st.st_ino;
  listing->mtime_ns = ns_of(st.st_mtim);
  listing->ctime_ns = ns_of(st.st_ctim);
  listing->searchable = access(dir.c_str(), X_OK) == 0;
  while (dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    listing->names.emplace(name, Listing::Entry{e->d_ino, e->d_type});
    auto [it, inserted] = listing->by_fold.try_emplace(fold(name), name);
    // Names equal but for case: take the smallest, so the choice is stable.
    if (!inserted && name < it->second) it->second = name;
  }
  closedir(d);
  listing->racy = too_recent(std::max(listing->mtime_ns, listing->ctime_ns));
  std::lock_guard<std::mutex> lock(cache_mutex);
  if (cache.size() >= kMaxListings) cache.clear();
  cache[dir] = listing;
  return listing;
}

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

void append_child(std::string& dir, std::string_view name) {
  if (dir.back() != '/') dir += '/';
  dir += name;
}

std::string child(const std::string& dir, std::string_view name) {
  std::string s = dir;
  append_child(s, name);
  return s;
}

// The spelling a cached listing of dir gives name, unchecked; the name itself
// when nothing is known. `known_missing` is set when the listing lacks it.
std::string cached_spelling(const std::string& dir, const std::string& name, bool& known_missing) {
  std::lock_guard<std::mutex> lock(cache_mutex);
  auto it = cache.find(dir);
  if (it == cache.end() || it->second->names.count(name)) return name;
  auto entry = it->second->by_fold.find(fold(name));
  if (entry == it->second->by_fold.end()) {
    known_missing = true;
    return name;
  }
  return entry->second;
}

enum class Dir { Missing, Unreadable, Listed };

}  // namespace

// The listings checked since the outermost batch on this thread began, by
// the path they were reached by.
struct PathLookupBatch::State {
  std::unordered_map<std::string, std::shared_ptr<const Listing>> listings;
  // What dos_to_unix answered, by full DOS path.
  struct Mapped {
    std::optional<std::string> unix_path;
    PathState state;
  };
  std::unordered_map<std::string, Mapped> mapped;
};

namespace {

thread_local PathLookupBatch::State* active_batch = nullptr;

// How a walk reached a directory: through `name` in the current listing of
// its parent.
struct Parent {
  const Listing* listing = nullptr;
  const std::string* name = nullptr;
};

// Whether the cached listing of a directory reached through an unchanged
// parent entry still holds: the entry names the same directory inode (not a
// link, not a mount point), so the open descriptor reaches the very directory
// the path does and needs no path walk to be checked.
bool still_current(const Listing& cached, const Parent& parent) {
  if (!parent.listing || cached.fd < 0 || parent.listing->dev != cached.dev) return false;
  auto it = parent.listing->names.find(*parent.name);
  if (it == parent.listing->names.end() || it->second.type != DT_DIR || it->second.ino != cached.ino)
    return false;
  struct stat st;
  return fstat(cached.fd, &st) == 0 && same_directory(cached, st);
}

// The current listing of dir: the cached one while the directory is unchanged.
Dir current_listing(const std::string& dir, const Parent& parent, std::shared_ptr<const Listing>& out) {
  PathLookupBatch::State* batch = active_batch;
  if (batch) {
    auto it = batch->listings.find(dir);
    if (it != batch->listings.end()) {
      out = it->second;
      return Dir::Listed;
    }
  }
  auto keep = [&](Dir d) {
    if (batch && d == Dir::Listed) batch->listings.emplace(dir, out);
    return d;
  };
  std::shared_ptr<const Listing> cached;
  {
    std::lock_guard<std::mutex> lock(cache_mutex);
    auto it = cache.find(dir);
    if (it != cache.end()) cached = it->second;
  }
  if (cached && still_current(*cached, parent)) {
    out = std::move(cached);
    return keep(Dir::Listed);
  }
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Dir::Missing;
  if (cached && same_directory(*cached, st)) {
    out = std::move(cached);
    return keep(Dir::Listed);
  }
  out = read_listing(dir);
  return keep(out ? Dir::Listed : Dir::Unreadable);
}

// The on-disk spelling of name inside dir, or nothing; `certain` tells
// whether a miss is one for sure.
std::optional<std::string> find_entry(const std::string& dir, const std::string& name, const Parent& parent,
                                      std::shared_ptr<const Listing>& listing, bool& certain) {
  certain = false;
  listing.reset();
  switch (current_listing(dir, parent, listing)) {
    case Dir::Missing:
      return std::nullopt;
    case Dir::Unreadable:  // searchable but not listable: only the exact name
      if (exists(child(dir, name))) return name;
      return std::nullopt;
    case Dir::Listed:
      break;
  }
  if (listing->names.count(name)) return name;
  auto it = listing->by_fold.find(fold(name));
  if (it != listing->by_fold.end()) return it->second;
  certain = listing->searchable;
  return std::nullopt;
}

std::string drive_c_root(const std::string& prefix) {
  // Asked for on every mapping: keep the last answer.
  thread_local std::string last_prefix, last_root;
  if (last_root.empty() || prefix != last_prefix) {
    last_root = lexical_unix(prefix + "/drive_c");
    last_prefix = prefix;
  }
  return last_root;
}

std::optional<std::string> drive_unix_root(char letter) {
  if (letter == 'C') return drive_c_root(prefix_dir());
  if (letter == 'Z') return std::string("/");
  return std::nullopt;
}

std::mutex cwd_mutex;
std::string cwd;  // DOS form; empty until first asked for

std::string initial_cwd() {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf)) {
    if (auto dos = unix_to_dos(buf)) return *dos;
  }
  return "C:\\";
}

// The Unix path of a full DOS path; see dos_to_unix.
std::optional<std::string> map_full_path(const std::string& full, bool try_guess, PathState& state) {
  std::optional<std::string> root = drive_unix_root(full[0]);
  if (!root) return std::nullopt;
  std::vector<std::string> names;
  for (std::string_view part : split_dos(std::string_view(full).substr(3), GetACP()))
    names.push_back(ansi_to_utf8(part));

  if (try_guess) {
    // Most paths are spelt as on disk or as seen before: one check of the
    // whole path proves every component of the guess.
    std::string guess = *root;
    bool known_missing = false;
    for (const std::string& name : names) {
      append_child(guess, cached_spelling(guess, name, known_missing));
      if (guess.size() > kMaxPathBytes) return std::nullopt;
    }
    // A guess that the listings seen so far already miss is not worth a check.
    if (!known_missing && exists(guess)) {
      state = PathState::Found;
      return guess;
    }
  }

  std::string unix_path = std::move(*root);
  bool found = true;
  PathState walked = PathState::Found;
  std::shared_ptr<const Listing> above, here;
  std::string spelled;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    std::optional<std::string> entry;
    if (found) {
      bool certain = false;
      entry = find_entry(unix_path, name, Parent{above.get(), &spelled}, here, certain);
      if (!entry)
        walked = !certain                ? PathState::Unknown
                 : i + 1 == names.size() ? PathState::Missing
                                         : PathState::MissingParent;
      above = std::move(here);
      if (entry) spelled = *entry;
    }
    found = entry.has_value();
    append_child(unix_path, entry ? *entry : name);
    if (unix_path.size() > kMaxPathBytes) return std::nullopt;
  }
  state = walked;
  return unix_path;
}

}  // namespace

PathLookupBatch::PathLookupBatch() {
  if (!active_batch) active_batch = own_ = new State;
}

PathLookupBatch::~PathLookupBatch() {
  if (own_) active_batch = nullptr;
  delete own_;
}

std::vector<Drive> drives() { return {{'C', drive_c_root(prefix_dir())}, {'Z', "/"}}; }

std::string current_dos_directory() {
  std::lock_guard<std::mutex> lock(cwd_mutex);
  if (cwd.empty()) cwd = initial_cwd();
  return cwd;
}

std::optional<std::string> dos_full_path(std::string_view path) {
  if (path.empty() || path.size() > kMaxPathBytes || path.find('\0') != std::string_view::npos)
    return std::nullopt;
  UINT cp = GetACP();
  // The "\\?\" form only switches off the platform's own length limit.
  if (path.size() >= 6 && is_sep(path[0]) && is_sep(path[1]) && path[2] == '?' && is_sep(path[3]))
    path.remove_prefix(4);
  if (path.size() >= 2 && is_sep(path[0]) && is_sep(path[1])) return std::nullopt;  // network paths

  bool has_drive = path.size() >= 2 && path[1] == ':' &&
                   ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  std::string full;
  full.reserve(path.size() + 3);
  PartStarts starts;
  if (has_drive) {
    char letter = upper_ascii(path[0]);
    path.remove_prefix(2);
    full = {letter, ':', '\\'};
    // Only a drive-relative path needs the current directory.
    if (path.empty() || !is_sep(path[0])) {
      std::string base = current_dos_directory();
      if (letter == base[0]) append_parts(full, starts, std::string_view(base).substr(3), cp);
    }
  } else {
    std::string base = current_dos_directory();
    full = {base[0], ':', '\\'};
    if (!is_sep(path[0])) append_parts(full, starts, std::string_view(base).substr(3), cp);
  }
  append_parts(full, starts, path, cp);
  if (full.size() > kMaxPathBytes) return std::nullopt;
  return full;
}

std::optional<std::string> dos_to_unix(std::string_view dos_path) {
  PathState state;
  return dos_to_unix(dos_path, state);
}

std::optional<std::string> dos_to_unix(std::string_view dos_path, PathState& state) {
  state = PathState::Unknown;
  std::optional<std::string> full = dos_full_path(dos_path);
  if (!full) return std::nullopt;
  PathLookupBatch::State* batch = active_batch;
  if (!batch) return map_full_path(*full, true, state);
  // A batch answers a path it has mapped before as it did then.
  auto it = batch->mapped.find(*full);
  if (it != batch->mapped.end()) {
    state = it->second.state;
    return it->second.unix_path;
  }
  // Inside a batch a walk through folders it has checked makes no system
  // call at all, cheaper than checking a guess.
  std::optional<std::string> unix_path = map_full_path(*full, false, state);
  batch->mapped.emplace(std::move(*full), PathLookupBatch::State::Mapped{unix_path, state});
  return unix_path;
}

std::optional<std::string> unix_to_dos(std::string_view unix_path) {
  if (unix_path.empty() || unix_path[0] != '/' || unix_path.size() > kMaxPathBytes ||
      unix_path.find('\0') != std::string_view::npos)
    return std::nullopt;
  std::string path = lexical_unix(unix_path);

  struct Root {
    char letter;
    std::string dir;
  };
  std::vector<Root> roots;
  for (const Drive& d : drives()) {
    roots.push_back({d.letter, d.unix_root});
    // The installation may be reached through a link; the kernel reports real paths.
    char real[PATH_MAX];
    if (d.unix_root != "/" && realpath(d.unix_root.c_str(), real) && d.unix_root != real)
      roots.push_back({d.letter, real});
  }
  std::sort(roots.begin(), roots.end(),
            [](const Root& a, const Root& b) { return a.dir.size() > b.dir.size(); });

  for (const Root& r : roots) {
    std::string_view rest;
    if (r.dir == "/") {
      rest = std::string_view(path).substr(1);
    } else if (path == r.dir) {
      rest = "";
    } else if (path.size() > r.dir.size() && path.compare(0, r.dir.size(), r.dir) == 0 &&
               path[r.dir.size()] == '/') {
      rest = std::string_view(path).substr(r.dir.size() + 1);
    } else {
      continue;
    }
    std::string dos{r.letter, ':', '\\'};
    std::string ansi = utf8_to_ansi(rest);
    UINT cp = GetACP();
    for (size_t i = 0; i < ansi.size(); ++i) {
      if (is_lead(cp, ansi[i]) && i + 1 < ansi.size()) {
        dos += ansi[i];
        dos += ansi[++i];
      } else {
        dos += ansi[i] == '/' ? '\\' : ansi[i];
      }
    }
    if (dos.size() > kMaxPathBytes) return std::nullopt;
    return dos;
  }
  return std::nullopt;
}

unsigned long set_current_dos_directory(std::string_view dos_path) {
  std::optional<std::string> full = dos_full_path(dos_path);
  if (!full) return dos_path.size() > kMaxPathBytes ? ERROR_FILENAME_EXCED_RANGE : ERROR_PATH_NOT_FOUND;
  std::optional<std::string> unix_path = dos_to_unix(*full);
  if (!unix_path) return ERROR_PATH_NOT_FOUND;
  struct stat st;
  if (stat(unix_path->c_str(), &st) != 0) return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
  if (!S_ISDIR(st.st_mode)) return ERROR_DIRECTORY;
  if (chdir(unix_path->c_str()) != 0) return ERROR_ACCESS_DENIED;
  std::lock_guard<std::mutex> lock(cwd_mutex);
  cwd = *full;
  return ERROR_SUCCESS;
}

}  // namespace lumatap
