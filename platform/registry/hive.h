// The text form of a registry hive: REGEDIT4 `.reg` files, parsed into a key
// tree and written back so that every value keeps its exact bytes.
// Names are ANSI bytes and compared without regard to ASCII case.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumatap::hive {

// Bounds of the platform, and of what a reader accepts from a file.
inline constexpr std::size_t kMaxKeyNameLength = 255;
inline constexpr std::size_t kMaxKeyPathLength = 32767;
// Levels of keys below a root; deeper trees would also write out quadratically.
inline constexpr std::size_t kMaxKeyDepth = 512;
inline constexpr std::size_t kMaxValueNameLength = 16383;
inline constexpr std::size_t kMaxValueSize = 4u << 20;
inline constexpr std::size_t kMaxHiveFileSize = 256u << 20;
inline constexpr std::size_t kMaxReportedErrors = 100;

// Case-insensitive (ASCII only) ordering; transparent so lookups need no copy.
struct NameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};
bool names_equal(std::string_view a, std::string_view b);

// Why a key path or value name cannot be written to a hive file, or null: a
// line break would end its line (and a lone carriage return does so for other
// readers of the format), and a NUL byte is not text.
const char* name_error(std::string_view name);

struct Value {
  std::string name;  // empty: the key's default value
  std::uint32_t type = 0;
  std::string data;  // raw bytes
};

struct Key {
  std::string name;           // as created
  std::vector<Value> values;  // in creation order; change through the members below
  std::map<std::string, std::unique_ptr<Key>, NameLess> subkeys;
  // name -> position in values, kept only for keys with many values
  std::map<std::string, std::size_t, NameLess> value_index;

  Key* find(std::string_view child) const;
  Key& child(std::string_view name);  // finds or creates
  const Value* value(std::string_view name) const;
  Value* value(std::string_view name);
  void set_value(std::string_view name, std::uint32_t type, std::string data);
  bool remove_value(std::string_view name);
  void clear_values();
  std::unique_ptr<Key> clone() const;
};

// Splits a backslash-separated path into its non-empty components.
std::vector<std::string_view> split_path(std::string_view path);
// Walks a path from a key; null when a component is missing.
Key* find_path(const Key& from, std::string_view path);
Key& create_path(Key& from, std::string_view path);

// One damaged line of a parsed file.
struct Diagnostic {
  std::size_t line = 0;  // 1-based
  std::string message;
};

// A `[KEY]` (or `[-KEY]`) section and the value lines below it, as written.
struct ParsedValue {
  std::string name;
  bool remove = false;  // "name"=-
  std::uint32_t type = 0;
  std::string data;
};
struct Section {
  std::string path;  // full path as written, root name first
  bool remove = false;
  std::size_t line = 0;
  std::vector<ParsedValue> values;
};
struct Document {
  std::vector<Section> sections;
  std::vector<Diagnostic> errors;  // the first kMaxReportedErrors
  std::size_t error_count = 0;
};

// Parses a whole file. Never throws on damaged input (only std::bad_alloc):
// damaged lines are skipped and reported, values below a damaged key line
// are dropped with it so they cannot land in the wrong key.
Document parse(std::string_view text);

// Parses a hive file straight into `root`, for the keys under `root_name`;
// the result holds only the damage, keys under other roots counted as damage.
Document parse_tree(std::string_view text, std::string_view root_name, Key& root);

// The path below `root_name` (e.g. "HKEY_LOCAL_MACHINE") when `full` starts
// with it; otherwise false.
bool strip_root(std::string_view full, std::string_view root_name, std::string_view& rest);

// Applies the sections of a document whose path lies under `root_name` to a
// tree; the others are left to the caller. The values' data is moved out of
// the document.
void apply(Document& doc, std::string_view root_name, Key& root);

// Writes `key` and everything below it as sections named `path` and below.
// With `with_header`, the file starts with the REGEDIT4 line.
void write(const Key& key, std::string_view path, std::string& out, bool with_header = true);
void write_value(const Value& v, std::string& out);

}  // namespace lumatap::hive
