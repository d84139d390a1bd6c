// Drive letters over the Linux file system. C: is the installation's drive_c
// folder and Z: is /. DOS paths are ANSI text in the system code page with
// "\" and "/" both separators; Unix paths are UTF-8. Components of a DOS path
// are matched without regard to case, as the programs expect.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumatap {

// Longer paths fail instead of being cut.
inline constexpr std::size_t kMaxPathBytes = 32767;

struct Drive {
  char letter;            // upper case
  std::string unix_root;  // without a trailing slash, except "/"
};

// The drive table, read afresh from the installation folder on every call.
std::vector<Drive> drives();

// The absolute, normalised DOS form ("C:\dir\file", roots as "C:\"): relative
// and drive-relative paths resolved against the current directory, "." and
// ".." applied. Touches no file. Fails for empty, network and over-long paths.
std::optional<std::string> dos_full_path(std::string_view dos_path);

// The Unix path of a DOS path: each existing component in the spelling found
// on disk, the components from the first missing one on as given.
std::optional<std::string> dos_to_unix(std::string_view dos_path);

// What the mapping learnt about the path on the way. Missing: the last
// component is not in its searchable directory; MissingParent: an earlier one
// is not. Found: every component was there. Unknown: nothing certain.
enum class PathState { Unknown, Found, Missing, MissingParent };
std::optional<std::string> dos_to_unix(std::string_view dos_path, PathState& state);

// While one is alive, the mappings made on this thread check each directory
// once: later ones take its listing as it was then. For callers that ask
// about several names at one moment (a text cut word by word); changes made
// while it lives may go unseen, changes before the next one never do. Nested
// ones share the outermost.
class PathLookupBatch {
 public:
  PathLookupBatch();
  ~PathLookupBatch();
  PathLookupBatch(const PathLookupBatch&) = delete;
  PathLookupBatch& operator=(const PathLookupBatch&) = delete;

  struct State;

 private:
  State* own_ = nullptr;
};

// The DOS path of an absolute Unix path by the longest matching drive.
std::optional<std::string> unix_to_dos(std::string_view unix_path);

// The current directory in DOS form, first taken from the process's own.
std::string current_dos_directory();
// Makes a path that names an existing directory current (normalised, as given,
// and the process's own as well). Returns the platform error code, 0 on success.
unsigned long set_current_dos_directory(std::string_view dos_path);

}  // namespace lumatap
