/*
 * Implements the path and file-attribute calls of the Windows API on a Unix file system. DOS paths
 * are checked as text first, then mapped to Unix paths and looked up on disk, and failures are
 * turned into Windows error codes for SetLastError. Most calls that return text share one copying
 * rule, while the module name call truncates instead. Names of loaded modules come from a resolver
 * installed at run time.
 */
#include "files/files.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "base/errors.h"
#include "files/paths.h"
#include "text/text.h"

namespace {

// Atomic so that it can be installed while other threads ask for names. While it is null, only the
// program itself (a null module) has a name.
std::atomic<lumatap::ModulePathResolver> resolver{nullptr};

// Copies with the zero when it fits; otherwise writes nothing and gives the
// size needed, zero included.
DWORD copy_or_need(const std::string& s, LPSTR buffer, DWORD size) {
  // For the 10 characters of "C:\windows", a size of 11 copies and returns 10, while a size of 10
  // writes nothing and returns 11. A result below the size therefore means success.
  if (buffer && size > s.size()) {
    std::memmove(buffer, s.data(), s.size());
    buffer[s.size()] = '\0';
    return static_cast<DWORD>(s.size());
  }
  return static_cast<DWORD>(s.size() + 1);
}

// Whether the last character is a separator (not the trail byte of a
// double-byte character that happens to equal one).
bool ends_with_separator(std::string_view s) {
  // Scans from the start, because whether a byte is a trail byte depends on those before it. A
  // lead byte at the very end has no partner and counts as a single character.
  UINT cp = GetACP();
  bool last_sep = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (IsDBCSLeadByteEx(cp, static_cast<BYTE>(s[i])) && i + 1 < s.size()) {
      ++i;
      last_sep = false;
    } else {
      last_sep = s[i] == '\\' || s[i] == '/';
    }
  }
  return last_sep;
}

// Gives the offset of the file name: 5 for "C:\a\b.txt", and 0 when there is no backslash.
// Backslashes that are trail bytes are skipped.
size_t after_last_backslash(std::string_view s) {
  UINT cp = GetACP();
  size_t pos = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (IsDBCSLeadByteEx(cp, static_cast<BYTE>(s[i])) && i + 1 < s.size()) {
      ++i;
    } else if (s[i] == '\\') {
      pos = i + 1;
    }
  }
  return pos;
}

bool has_wildcard(std::string_view s) {
  // Trail bytes are never below 0x40, so these cannot be part of a character.
  // A plain loop: find_first_of searches the set once for every byte.
  for (char c : s)
    if (c == '*' || c == '?' || c == '<' || c == '>' || c == '|' || c == '"') return true;
  return false;
}

// Why a path does not exist, as the platform tells it.
DWORD missing_error(const std::string& unix_path) {
  // Relies on errno from the caller's failed stat, so nothing may run in between that could change
  // it.
  if (errno == EACCES) return ERROR_ACCESS_DENIED;
  if (errno == ENOTDIR) return ERROR_PATH_NOT_FOUND;
  std::string parent = unix_path.substr(0, unix_path.find_last_of('/'));
  struct stat st;
  // For "/b" the parent is empty and means the root, which exists. If the parent is a directory
  // only the last part is missing; otherwise the path itself is.
  if (parent.empty() || (stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) return ERROR_FILE_NOT_FOUND;
  return ERROR_PATH_NOT_FOUND;
}

// Reports the reason through the error argument and leaves the last error alone, so that callers
// can translate it first. The argument is not written on success.
DWORD attributes(LPCSTR path, DWORD* error) {
  if (!path) {
    *error = ERROR_INVALID_PARAMETER;
    return INVALID_FILE_ATTRIBUTES;
  }
  std::string_view p = path;
  if (p.size() > lumatap::kMaxPathBytes) {
    *error = ERROR_FILENAME_EXCED_RANGE;
    return INVALID_FILE_ATTRIBUTES;
  }
  // The question mark in the "\\?\" prefix is not a wildcard, so the prefix is cut off before the
  // check. The prefix with nothing after it is not cut and is refused as an invalid name.
  if (has_wildcard(p.size() > 4 && p.substr(0, 4) == "\\\\?\\" ? p.substr(4) : p)) {
    *error = ERROR_INVALID_NAME;
    return INVALID_FILE_ATTRIBUTES;
  }
  lumatap::PathState state;
  std::optional<std::string> unix_path = lumatap::dos_to_unix(p, state);
  if (!unix_path) {
    *error = ERROR_PATH_NOT_FOUND;  // an empty path, an unknown drive, a network path
    return INVALID_FILE_ATTRIBUTES;
  }
  // The mapping already read the directories: no need to ask the disk again.
  if (state == lumatap::PathState::Missing || state == lumatap::PathState::MissingParent) {
    *error = state == lumatap::PathState::Missing ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat st;
  // Can still fail after the mapping found the path, for instance when the file has been removed
  // since.
  if (stat(unix_path->c_str(), &st) != 0) {
    *error = missing_error(*unix_path);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  // "file\" names a directory that is not there.
  if (ends_with_separator(p)) {
    *error = ERROR_INVALID_NAME;
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attrs = 0;
  // Read-only means that this process may not write the file, whatever the mode bits say.
  if (access(unix_path->c_str(), W_OK) != 0) attrs |= FILE_ATTRIBUTE_READONLY;
  // The normal attribute is valid only on its own, so it is used just when no other bit is set.
  return attrs ? attrs : FILE_ATTRIBUTE_NORMAL;
}

std::string windows_directory() { return "C:\\windows"; }

}  // namespace

DWORD GetFileAttributesA(LPCSTR path) {
  DWORD error = ERROR_SUCCESS;
  DWORD attrs = attributes(path, &error);
  // A successful call leaves the earlier last error untouched.
  if (attrs == INVALID_FILE_ATTRIBUTES) SetLastError(error);
  return attrs;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  return copy_or_need(lumatap::current_dos_directory(), buffer, size);
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  unsigned long error = lumatap::set_current_dos_directory(path);
  if (error != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(error));
    return FALSE;
  }
  return TRUE;
}

DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* file_part) {
  // Cleared first, so every failure and every path without a file name leaves it null.
  if (file_part) *file_part = nullptr;
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::optional<std::string> full = lumatap::dos_full_path(path);
  if (!full) {
    SetLastError(std::strlen(path) > lumatap::kMaxPathBytes ? ERROR_FILENAME_EXCED_RANGE
                                                            : ERROR_INVALID_NAME);
    return 0;
  }
  // Puts back a trailing separator given by the caller. A root such as "C:\" has three characters
  // and already ends in one.
  if (full->size() > 3 && ends_with_separator(path)) *full += '\\';
  DWORD n = copy_or_need(*full, buffer, size);
  // The length equals the result only when the text was copied; otherwise the buffer holds no path
  // to point into. "C:\dir\a.txt" gives offset 7, while "C:\dir\" names no file and leaves null.
  if (n == full->size() && file_part && full->back() != '\\')
    *file_part = buffer + after_last_backslash(*full);
  return n;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  std::string path;
  if (!module) {
    path = lumatap::program_dos_path();
  } else {
    // Loaded once into a local, so a resolver removed by another thread between the test and the
    // call cannot lead to a null call.
    lumatap::ModulePathResolver r = resolver.load();
    std::optional<std::string> unix_path = r ? r(module) : std::nullopt;
    std::optional<std::string> dos = unix_path ? lumatap::unix_to_dos(*unix_path) : std::nullopt;
    if (!dos) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path = *dos;
  }
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() < size) {
    std::memcpy(buffer, path.data(), path.size());
    buffer[path.size()] = '\0';
    return static_cast<DWORD>(path.size());
  }
  // Unlike the other calls this one cuts the text: a 10-character path with size 4 gives three
  // characters and a zero, returns 4 and sets the error.
  std::memcpy(buffer, path.data(), size - 1);
  buffer[size - 1] = '\0';
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

// No separate short names exist here: an existing path is returned as given, and the call only
// adds the check that it exists.
DWORD GetShortPathNameA(LPCSTR long_path, LPSTR short_path, DWORD size) {
  if (!long_path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD error = ERROR_SUCCESS;
  if (attributes(long_path, &error) == INVALID_FILE_ATTRIBUTES) {
    // A missing folder is reported as a missing file by this call.
    SetLastError(error == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : error);
    return 0;
  }
  // The path is copied into a string before anything is written, so both arguments may be the same
  // buffer.
  return copy_or_need(long_path, short_path, size);
}

DWORD GetLongPathNameA(LPCSTR short_path, LPSTR long_path, DWORD size) {
  return GetShortPathNameA(short_path, long_path, size);
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) { return copy_or_need(windows_directory(), buffer, size); }

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
  return copy_or_need(windows_directory() + "\\system32", buffer, size);
}

namespace lumatap {

void set_module_path_resolver(ModulePathResolver r) { resolver.store(r); }

std::string program_dos_path() {
  char buf[PATH_MAX];
  // readlink adds no zero, so the returned length alone marks the end of the text.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  // A path with no DOS form gives an empty string, just as a failed readlink does.
  return unix_to_dos(std::string_view(buf, static_cast<size_t>(n))).value_or("");
}

}  // namespace lumatap
