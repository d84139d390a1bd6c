// A bounded reader of gettext catalogs (.po) in UTF-8.
//
// Only what translators' tools write for simple messages is accepted: comments,
// flags, msgctxt, msgid, msgstr and continued strings. Plural forms are refused,
// since no page text has a count in it.
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pagegen {

struct PoEntry {
  std::string context;  // empty when the entry has no msgctxt
  bool has_context = false;
  std::string msgid;
  std::string msgstr;
  bool fuzzy = false;
  int line = 0;  // line of the msgid keyword
};

class Catalog {
 public:
  // The translation of msgid (without context), or null when there is none:
  // missing, empty or fuzzy entries all count as untranslated, as gettext does.
  const PoEntry* translation(std::string_view msgid) const;
  const PoEntry* entry(std::string_view msgid) const;
  const std::vector<PoEntry>& entries() const { return entries_; }
  const std::string& header() const { return header_; }

 private:
  friend bool parse_po(std::string_view, Catalog&, struct PoError&);
  std::vector<PoEntry> entries_;
  std::map<std::string, size_t, std::less<>> by_msgid_;  // entries without context
  std::string header_;
};

struct PoError {
  int line = 0;
  std::string message;
  std::string to_string() const { return "line " + std::to_string(line) + ": " + message; }
};

constexpr size_t kMaxPoBytes = 8u << 20;
constexpr size_t kMaxPoEntries = 20000;
constexpr size_t kMaxPoStringBytes = 64u << 10;

bool parse_po(std::string_view text, Catalog& out, PoError& error);

}  // namespace pagegen
