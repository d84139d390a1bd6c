// The resource table of one module, as the parsers of .res streams and PE
// resource directories fill it, with lookup by type, name and language.
// Internal to the layer.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/types.h"

namespace lumatap::rsrc {

// A type or name: an id, or a string kept in upper case for comparison.
struct ResId {
  std::u16string name;  // empty: the id is used
  WORD id = 0;

  static ResId of_id(WORD id) { return ResId{{}, id}; }
  static ResId of_name(std::u16string text);
  bool is_id() const { return name.empty(); }
  auto operator<=>(const ResId&) const = default;
  bool operator==(const ResId&) const = default;
};

// Upper case for name comparison: ASCII and the Latin-1 letters.
char16_t fold(char16_t c);

struct Entry {
  ResId type;
  ResId name;
  LANGID language = 0;
  std::span<const std::uint8_t> data;
  std::u16string stored_name;  // the name as the file holds it (for enumeration)
};

class Table {
 public:
  // Takes the entries in any order; a repeated (type, name, language) keeps
  // the first one.
  void assign(std::vector<Entry> entries);
  const std::vector<Entry>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

  // All languages of (type, name): the entries, ascending by language.
  std::span<const Entry> find(const ResId& type, const ResId& name) const;
  // language 0: the platform's choice for the user's language `user`.
  const Entry* find(const ResId& type, const ResId& name, LANGID language, LANGID user) const;
  bool has_type(const ResId& type) const;
  bool has_name(const ResId& type, const ResId& name) const { return !find(type, name).empty(); }

 private:
  std::vector<Entry> entries_;  // sorted by type, name, language
};

// Index into `available` (ascending) of the platform's choice for `wanted`.
std::optional<std::size_t> choose(std::span<const LANGID> available, LANGID wanted);

}  // namespace lumatap::rsrc
