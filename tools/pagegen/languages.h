// The table of page languages (pages/po/languages.tsv).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pagegen {

// Buttons whose access key differs per language.
enum class KeyRole { back, next, yes, no };
constexpr int kKeyRoleCount = 4;

bool key_role_from_name(std::string_view name, KeyRole& role);
const char* key_role_name(KeyRole role);

struct Language {
  uint16_t id = 0;
  std::string catalog;   // base name of the .po file; empty for the source language
  std::string codepage;  // iconv name
  std::string charset;   // name a page may declare
  std::string keys[kKeyRoleCount];
  std::string name;

  uint16_t primary() const { return id & 0x3ff; }
  uint16_t sub() const { return id >> 10; }
  const std::string& key(KeyRole role) const { return keys[static_cast<int>(role)]; }
  // "0007", the folder of the language's pages.
  std::string dir_name() const;
};

// Parses the table; on failure returns false with "line N: why" in error.
bool parse_languages(std::string_view text, std::vector<Language>& out, std::string& error);

}  // namespace pagegen
