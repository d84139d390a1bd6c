/*
 * Converts between a ShellLinkData record and the bytes of a Windows shortcut file, and loads and
 * stores such files. Writing lays out a fixed 76-byte header, then the parts its flag word
 * announces, in a fixed order; parsing walks the same order with one running offset, so both sides
 * have to change together. Writer appends little-endian values, while Reader leaves bounds checks
 * to its callers. Saving builds the whole image in memory and swaps it in by rename. Target times,
 * size and attributes are written as given, so fill_target_file_info has to run beforehand to
 * supply them.
 */
#include "shell/shelllink_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/errors.h"
#include "files/bounded_file.h"
#include "files/files.h"
#include "files/paths.h"
#include "text/text.h"

namespace lumatap {
namespace {

constexpr DWORD kHeaderSize = 0x4C;
// {00021401-0000-0000-C000-000000000046} in its stored byte order.
constexpr std::uint8_t kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// The small header ends before the two offsets of the UTF-16 strings; the large one includes them.
// parse_link_info accepts both, put_link_info writes the large one.
constexpr DWORD kLinkInfoHeaderSmall = 0x1C;
constexpr DWORD kLinkInfoHeaderLarge = 0x24;
constexpr DWORD kVolumeIdAndLocalBasePath = 0x1;
constexpr DWORD kDriveFixed = 3;
// Upper bound, 1 MiB, that read_shell_link passes for the file it loads.
constexpr std::size_t kMaxFileBytes = 1 << 20;

// Appends to out, low byte first whatever the host's byte order: u32(0x11223344) stores 44 33 22
// 11.
class Writer {
 public:
  void u16(std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  void u64(std::uint64_t v) {
    u32(static_cast<std::uint32_t>(v));
    u32(static_cast<std::uint32_t>(v >> 32));
  }
  void bytes(const void* p, std::size_t n) {
    auto b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  }
  // Overwrites four bytes already written, for sizes and offsets known only later; at + 4 must not
  // exceed out.size().
  void put32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::vector<std::uint8_t> out;
};

// A view over bytes it does not own, so the buffer must outlive it. The number getters do not
// check bounds: call has() for the range first.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> b) : b_(b) {}
  // Subtracting after the first test, instead of adding at + n, keeps a huge count from wrapping
  // round and passing.
  bool has(std::size_t at, std::size_t n) const { return at <= b_.size() && n <= b_.size() - at; }
  std::uint32_t u16(std::size_t at) const { return b_[at] | (b_[at + 1] << 8); }
  std::uint32_t u32(std::size_t at) const { return u16(at) | (u16(at + 2) << 16); }
  std::uint64_t u64(std::size_t at) const {
    return u32(at) | (static_cast<std::uint64_t>(u32(at + 4)) << 32);
  }
  std::span<const std::uint8_t> span() const { return b_; }

 private:
  std::span<const std::uint8_t> b_;
};

// Setting bit 0x20 lower-cases a letter, so both cases pass. A separator must follow the colon:
// "C:\x" passes, "C:x" does not.
bool is_drive_path(std::string_view p) {
  return p.size() >= 3 && ((p[0] | 0x20) >= 'a' && (p[0] | 0x20) <= 'z') && p[1] == ':' &&
         (p[2] == '\\' || p[2] == '/');
}

// One StringData entry: a count of UTF-16 units and the units.
void put_string(Writer& w, std::string_view ansi, UINT code_page) {
  // The count field has 16 bits, so longer text is cut to 65535 units. The count is in units, not
  // bytes, and no terminator is written: "ab" gives 02 00 61 00 62 00.
  std::u16string wide = ansi_to_wide(ansi, code_page);
  if (wide.size() > 0xFFFF) wide.resize(0xFFFF);
  w.u16(static_cast<std::uint32_t>(wide.size()));
  for (char16_t c : wide) w.u16(c);
}

// Writes the target in both encodings, with offsets counted from the start of this block. For
// "C:\a.exe" the header takes 36 bytes and the volume part 17, so the ANSI path is at 53, the
// suffix at 62, the UTF-16 path at 64, its suffix at 82, and the size is 84.
void put_link_info(Writer& w, std::string_view target, UINT code_page) {
  std::string ansi(target);
  std::u16string wide = ansi_to_wide(target, code_page);
  std::size_t start = w.out.size();
  w.u32(0);  // size, filled in below
  w.u32(kLinkInfoHeaderLarge);
  w.u32(kVolumeIdAndLocalBasePath);
  w.u32(kLinkInfoHeaderLarge);  // VolumeID right after the header
  // Room for five offsets, filled in at the end once the strings have their places.
  std::size_t offsets = w.out.size();
  for (int i = 0; i < 5; ++i) w.u32(0);
  // VolumeID: fixed drive, no serial, empty label.
  w.u32(0x11);
  w.u32(kDriveFixed);
  w.u32(0);
  w.u32(0x10);
  w.bytes("", 1);
  auto here = [&] { return static_cast<std::uint32_t>(w.out.size() - start); };
  std::uint32_t base = here();
  w.bytes(ansi.c_str(), ansi.size() + 1);
  std::uint32_t suffix = here();
  w.bytes("", 1);
  // Pads so that the UTF-16 strings start at an even position; in the example above this moves 63
  // to 64.
  if (w.out.size() % 2) w.bytes("", 1);
  std::uint32_t base_w = here();
  for (char16_t c : wide) w.u16(c);
  w.u16(0);
  std::uint32_t suffix_w = here();
  w.u16(0);
  w.put32(offsets, base);
  w.put32(offsets + 4, 0);  // no network location
  w.put32(offsets + 8, suffix);
  w.put32(offsets + 12, base_w);
  w.put32(offsets + 16, suffix_w);
  w.put32(start, here());
}

// A zero-terminated byte string inside [at, end); false when it runs over.
bool ansi_at(const Reader& r, std::size_t at, std::size_t end, std::string& out) {
  if (at >= end) return false;
  const std::uint8_t* p = r.span().data();
  const void* nul = std::memchr(p + at, 0, end - at);
  if (!nul) return false;
  out.assign(reinterpret_cast<const char*>(p + at), static_cast<const std::uint8_t*>(nul) - (p + at));
  return true;
}

// Reads UTF-16 units up to a zero unit; false when end comes first, as for ansi_at.
bool wide_at(const Reader& r, std::size_t at, std::size_t end, std::u16string& out) {
  out.clear();
  for (std::size_t i = at; i + 2 <= end; i += 2) {
    char16_t c = static_cast<char16_t>(r.u16(i));
    if (c == 0) return true;
    out.push_back(c);
  }
  return false;
}

// Reads the block at offset at and reports its length in size, so the caller can step over it.
// False means malformed; true with an empty target means the block holds no local path.
bool parse_link_info(const Reader& r, std::size_t at, UINT code_page, std::string& target,
                     std::size_t& size) {
  if (!r.has(at, kLinkInfoHeaderSmall)) return false;
  size = r.u32(at);
  DWORD header = r.u32(at + 4);
  // The whole block and its header must fit before any field is read. Later reads rely on this:
  // the small header covers the fields up to offset 28, the large one those up to 36.
  if (size < kLinkInfoHeaderSmall || !r.has(at, size) || header < kLinkInfoHeaderSmall || header > size)
    return false;
  std::size_t end = at + size;
  DWORD flags = r.u32(at + 8);
  DWORD volume = r.u32(at + 12);
  DWORD base = r.u32(at + 16);
  DWORD suffix = r.u32(at + 24);
  target.clear();
  if (!(flags & kVolumeIdAndLocalBasePath)) return true;  // network only: no local target
  // The sum is made in 64 bits, since a 32-bit one could wrap round and pass the test.
  if (volume < header || volume + 4ull > size) return false;
  DWORD volume_size = r.u32(at + volume);
  if (volume_size < 0x10 || volume + static_cast<std::uint64_t>(volume_size) > size) return false;
  std::string base_text, suffix_text;
  if (!ansi_at(r, at + base, end, base_text)) return false;
  if (suffix && !ansi_at(r, at + suffix, end, suffix_text)) return false;
  if (header >= kLinkInfoHeaderLarge) {
    DWORD base_w = r.u32(at + 28);
    DWORD suffix_w = r.u32(at + 32);
    std::u16string wide, wide_suffix;
    if (base_w) {
      if (!wide_at(r, at + base_w, end, wide)) return false;
      if (suffix_w && !wide_at(r, at + suffix_w, end, wide_suffix)) return false;
      // The UTF-16 path wins over the ANSI one when present, but the ANSI strings must still be
      // well formed to get this far.
      target = wide_to_ansi(wide + wide_suffix, code_page);
      return true;
    }
  }
  target = base_text + suffix_text;
  return true;
}

// Counts 100-nanosecond steps since 1601: one second after the 1970 epoch gives 11644473601 *
// 10000000. Times before 1970 give 0.
std::uint64_t filetime_of(const struct timespec& t) {
  constexpr std::uint64_t kEpochDelta = 11644473600ull;  // 1601 to 1970 in seconds
  if (t.tv_sec < 0) return 0;
  return (static_cast<std::uint64_t>(t.tv_sec) + kEpochDelta) * 10000000ull +
         static_cast<std::uint64_t>(t.tv_nsec) / 100;
}

// A path with a leading slash is taken as a Unix path unchanged; anything else is mapped as a DOS
// path and may give nothing.
std::optional<std::string> unix_path(std::string_view path) {
  if (!path.empty() && path[0] == '/') return std::string(path);
  return dos_to_unix(path);
}

// Maps an errno value to a Win32 error code; values not listed, such as a full disk, become
// ERROR_WRITE_FAULT.
DWORD error_of(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    default:
      return ERROR_WRITE_FAULT;
  }
}

}  // namespace

std::vector<std::uint8_t> write_shell_link(const ShellLinkData& link, UINT code_page) {
  // A drive path goes into the link info block. Any other target that is not empty is stored as
  // the relative path string, where parse_shell_link looks when the block gives no target.
  bool local = is_drive_path(link.target);
  DWORD flags = kLinkIsUnicode;
  if (local) flags |= kLinkHasLinkInfo;
  if (!local && !link.target.empty()) flags |= kLinkHasRelativePath;
  if (!link.description.empty()) flags |= kLinkHasName;
  if (!link.working_dir.empty()) flags |= kLinkHasWorkingDir;
  if (!link.arguments.empty()) flags |= kLinkHasArguments;
  if (!link.icon_location.empty()) flags |= kLinkHasIconLocation;

  Writer w;
  w.u32(kHeaderSize);
  w.bytes(kLinkClsid, sizeof kLinkClsid);
  w.u32(flags);
  w.u32(link.file_attributes);
  w.u64(link.creation_time);
  w.u64(link.access_time);
  w.u64(link.write_time);
  w.u32(link.file_size);
  w.u32(static_cast<std::uint32_t>(link.icon_index));
  w.u32(link.show_command);
  w.u16(link.hotkey);
  // This field and the two after it are reserved and zero; they bring the header to its 76 bytes.
  w.u16(0);
  w.u32(0);
  w.u32(0);
  if (local) put_link_info(w, link.target, code_page);
  // The strings carry no tags, so a reader tells them apart by flags and order alone. The order
  // here must match the next_string calls in parse_shell_link.
  if (flags & kLinkHasName) put_string(w, link.description, code_page);
  if (flags & kLinkHasRelativePath) put_string(w, link.target, code_page);
  if (flags & kLinkHasWorkingDir) put_string(w, link.working_dir, code_page);
  if (flags & kLinkHasArguments) put_string(w, link.arguments, code_page);
  if (flags & kLinkHasIconLocation) put_string(w, link.icon_location, code_page);
  w.u32(0);  // terminal block of the extra data
  return std::move(w.out);
}

// Gives nothing when the header or an announced part is malformed or runs past the end. Data after
// the last string is not looked at.
std::optional<ShellLinkData> parse_shell_link(std::span<const std::uint8_t> bytes, UINT code_page) {
  Reader r(bytes);
  if (!r.has(0, kHeaderSize) || r.u32(0) != kHeaderSize) return std::nullopt;
  if (std::memcmp(bytes.data() + 4, kLinkClsid, sizeof kLinkClsid) != 0) return std::nullopt;
  ShellLinkData link;
  DWORD flags = r.u32(20);
  link.file_attributes = r.u32(24);
  link.creation_time = r.u64(28);
  link.access_time = r.u64(36);
  link.write_time = r.u64(44);
  link.file_size = r.u32(52);
  link.icon_index = static_cast<int>(r.u32(56));
  link.show_command = r.u32(60);
  link.hotkey = static_cast<WORD>(r.u16(64));
  std::size_t at = kHeaderSize;

  // The item list is skipped by its 16-bit length; its content is not used for the target.
  if (flags & kLinkHasTargetIdList) {
    if (!r.has(at, 2)) return std::nullopt;
    std::size_t size = r.u16(at);
    if (!r.has(at + 2, size)) return std::nullopt;
    at += 2 + size;
  }
  if (flags & kLinkHasLinkInfo) {
    std::size_t size = 0;
    if (!parse_link_info(r, at, code_page, link.target, size)) return std::nullopt;
    at += size;
  }
  bool unicode = flags & kLinkIsUnicode;
  auto next_string = [&](std::string& out) {
    if (!r.has(at, 2)) return false;
    std::size_t count = r.u16(at);
    at += 2;
    // The count is in characters: 3 means 6 bytes in a Unicode link and 3 bytes otherwise. Text
    // that is not Unicode is copied without conversion.
    std::size_t n = unicode ? count * 2 : count;
    if (!r.has(at, n)) return false;
    if (unicode) {
      std::u16string wide(count, u'\0');
      for (std::size_t i = 0; i < count; ++i) wide[i] = static_cast<char16_t>(r.u16(at + 2 * i));
      out = wide_to_ansi(wide, code_page);
    } else {
      out.assign(reinterpret_cast<const char*>(bytes.data() + at), count);
    }
    at += n;
    return true;
  };
  std::string relative;
  if ((flags & kLinkHasName) && !next_string(link.description)) return std::nullopt;
  if ((flags & kLinkHasRelativePath) && !next_string(relative)) return std::nullopt;
  if ((flags & kLinkHasWorkingDir) && !next_string(link.working_dir)) return std::nullopt;
  if ((flags & kLinkHasArguments) && !next_string(link.arguments)) return std::nullopt;
  if ((flags & kLinkHasIconLocation) && !next_string(link.icon_location)) return std::nullopt;
  if (link.target.empty()) link.target = relative;
  return link;
}

std::optional<ShellLinkData> read_shell_link(std::string_view path) {
  std::optional<std::string> file = unix_path(path);
  if (!file) return std::nullopt;
  std::string text;
  if (read_regular_file(*file, kMaxFileBytes, text) != FileRead::ok) return std::nullopt;
  // The temporary buffer lives until the call returns, which is enough because the result holds
  // its own strings.
  return parse_shell_link(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Clears the old values first, so a target that is no drive path or cannot be found leaves zeros
// and not the data of an earlier target.
void fill_target_file_info(ShellLinkData& link) {
  link.file_attributes = 0;
  link.creation_time = link.access_time = link.write_time = 0;
  link.file_size = 0;
  if (!is_drive_path(link.target)) return;
  std::optional<std::string> file = dos_to_unix(link.target);
  struct stat st {};
  if (!file || ::stat(file->c_str(), &st) != 0) return;
  DWORD attributes = GetFileAttributesA(link.target.c_str());
  link.file_attributes = attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes;
  link.creation_time = filetime_of(st.st_ctim);
  link.access_time = filetime_of(st.st_atim);
  link.write_time = filetime_of(st.st_mtim);
  // The field has 32 bits; folders and files of 4 GiB or more are recorded as 0.
  link.file_size = S_ISREG(st.st_mode) && st.st_size <= 0xFFFFFFFF ? static_cast<DWORD>(st.st_size) : 0;
}

DWORD save_shell_link(std::string_view path, const ShellLinkData& link) {
  std::optional<std::string> file = unix_path(path);
  if (!file || file->empty() || file->back() == '/') return ERROR_PATH_NOT_FOUND;
  std::vector<std::uint8_t> bytes = write_shell_link(link);
  // The temporary file lies in the same folder as the final one, because rename cannot move a file
  // across file systems. Until the rename a shortcut already there stays untouched.
  std::string temp = *file + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return error_of(errno);
  ::fchmod(fd, 0644);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A write may be interrupted or store only part of the data, so the loop goes on from done.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // The data is forced to disk before the rename, so that the final name does not point at content
  // still unwritten after a crash.
  bool ok = done == bytes.size() && ::fsync(fd) == 0;
  int saved = errno;
  if (::close(fd) != 0) ok = false;
  if (!ok || ::rename(temp.c_str(), file->c_str()) != 0) {
    // With ok still true it was the rename that failed, so its errno is taken before unlink can
    // change it.
    if (ok) saved = errno;
    ::unlink(temp.c_str());
    return error_of(saved);
  }
  return ERROR_SUCCESS;
}

}  // namespace lumatap
