// Files of the desktop's key-file form: desktop entries, mimeapps.list,
// Firefox's profiles.ini. "[Group]" lines, "Key=Value" lines (blanks around
// '=' allowed), '#' comments. Reading is lenient, as desktops read these
// files: a line of any other form is skipped, and the first of duplicate keys
// holds. Bounded: larger texts and more lines than the limits are refused.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumatap::desktop {

inline constexpr std::size_t kMaxKeyFileBytes = 1024 * 1024;
inline constexpr std::size_t kMaxKeyFileLines = 20000;

struct KeyGroup {
  std::string name;
  std::vector<std::pair<std::string, std::string>> entries;  // raw values, in file order
  // The raw value of key (exact spelling, locale suffix included).
  const std::string* find(std::string_view key) const;
};

struct KeyFile {
  std::vector<KeyGroup> groups;
  const KeyGroup* find(std::string_view group) const;
};

std::optional<KeyFile> parse_key_file(std::string_view text);

// A value of type string: \s \n \t \r \\ unescaped; other escapes kept as they are.
std::string unescape_value(std::string_view raw);
// A list value: ';'-separated (a last ';' optional, "\;" a literal ';'), each
// item unescaped; empty items dropped.
std::vector<std::string> split_list(std::string_view raw);
// "true" (or the old "1") is true; anything else false.
bool boolean_value(const std::string* raw);

// At most max_bytes of a file; nothing when it is missing, unreadable, not a
// regular file or larger.
std::optional<std::string> read_bounded(const std::string& path, std::size_t max_bytes);

}  // namespace lumatap::desktop
