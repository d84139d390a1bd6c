// Shell link (.lnk) files in the published binary layout: the 76-byte header,
// an optional item identifier list (skipped), LinkInfo with the volume and the
// local base path, and the string data. Reading is bounded: every size and
// offset is checked against the bytes at hand, and damaged files are refused.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "text/locale.h"

#ifndef SW_SHOWNORMAL
#define SW_SHOWNORMAL 1
#endif

namespace lumatap {

// LinkFlags bits.
inline constexpr DWORD kLinkHasTargetIdList = 0x00000001;
inline constexpr DWORD kLinkHasLinkInfo = 0x00000002;
inline constexpr DWORD kLinkHasName = 0x00000004;
inline constexpr DWORD kLinkHasRelativePath = 0x00000008;
inline constexpr DWORD kLinkHasWorkingDir = 0x00000010;
inline constexpr DWORD kLinkHasArguments = 0x00000020;
inline constexpr DWORD kLinkHasIconLocation = 0x00000040;
inline constexpr DWORD kLinkIsUnicode = 0x00000080;

// Texts are ANSI in the code page given to the reader or writer.
struct ShellLinkData {
  // A path with a drive letter is stored as LinkInfo's local base path; any
  // other (root- or folder-relative) as the relative path string.
  std::string target;
  std::string arguments;
  std::string working_dir;
  std::string description;
  std::string icon_location;
  int icon_index = 0;
  DWORD show_command = SW_SHOWNORMAL;
  WORD hotkey = 0;
  // Of the target file when the link was written; zero when it did not exist.
  DWORD file_attributes = 0;
  std::uint64_t creation_time = 0;  // FILETIME as one number
  std::uint64_t access_time = 0;
  std::uint64_t write_time = 0;
  DWORD file_size = 0;

  bool operator==(const ShellLinkData&) const = default;
};

// The file's bytes: Unicode string data, LinkInfo with the ANSI and the
// Unicode local base path. Texts the code page cannot convert are dropped.
std::vector<std::uint8_t> write_shell_link(const ShellLinkData& link, UINT code_page = CP_ACP);

// nullopt for anything that is not a sound shell link.
std::optional<ShellLinkData> parse_shell_link(std::span<const std::uint8_t> bytes, UINT code_page = CP_ACP);

// A shortcut file named by a DOS path (or an absolute Unix path); nullopt when
// it cannot be read or is damaged. Files over 1 MiB are refused.
std::optional<ShellLinkData> read_shell_link(std::string_view path);

// Fills the target's attributes, times and size from the file system (the
// target is a DOS path); leaves them zero when it does not exist.
void fill_target_file_info(ShellLinkData& link);

// Writes the file through a temporary file beside it and a rename, so a
// failure never leaves half a file. Returns a platform error code, 0 on success.
DWORD save_shell_link(std::string_view path, const ShellLinkData& link);

}  // namespace lumatap
