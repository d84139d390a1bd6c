// The installation's list of recommended websites and programs.
//
// One entry a line, three fields separated by tabs: kind ("web" or "app"),
// the title shown to the user, the target (an address or a program path).
// Lines starting with '#' and blank lines are ignored; text is UTF-8 and a
// line may end in CR LF. The list is all or nothing: a file that breaks any
// rule (or its bounds) is taken as damaged and gives no entries at all, so a
// half-written or foreign file never offers the user a wrong target.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumatap::recommendations {

enum class Kind { web, app };

struct Entry {
  Kind kind;
  std::u16string title;
  std::u16string target;
  bool operator==(const Entry&) const = default;
};

inline constexpr std::size_t kMaxFileBytes = 64 * 1024;
inline constexpr std::size_t kMaxEntries = 256;
// Bytes of one field, as the platform's path limit.
inline constexpr std::size_t kMaxFieldBytes = 259;

// The entries of a list file's content in file order; empty when damaged.
std::vector<Entry> parse_list(std::string_view content);

// "web" / "app" without regard to case; nothing for any other text.
std::optional<Kind> kind_of(std::u16string_view text);

// The Unix path of the list: "Ketrel\Lumatap Button Support\recommended.txt"
// below the registry's ProgramFilesDir (C:\Program Files when unset).
std::optional<std::string> list_path();

// Reads and parses the list; a missing, unreadable or oversized file gives
// no entries.
std::vector<Entry> read_list(const std::string& unix_path);

}  // namespace lumatap::recommendations
