#include "languages.h"

#include <cstdio>

#include "textutil.h"

namespace pagegen {

namespace {
constexpr const char* kRoleNames[kKeyRoleCount] = {"back", "next", "yes", "no"};
constexpr size_t kMaxLanguages = 64;
}  // namespace

bool key_role_from_name(std::string_view name, KeyRole& role) {
  for (int i = 0; i < kKeyRoleCount; ++i) {
    if (name == kRoleNames[i]) {
      role = static_cast<KeyRole>(i);
      return true;
    }
  }
  return false;
}

const char* key_role_name(KeyRole role) { return kRoleNames[static_cast<int>(role)]; }

std::string Language::dir_name() const {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", id);
  return buf;
}

bool parse_languages(std::string_view text, std::vector<Language>& out, std::string& error) {
  out.clear();
  int line_no = 0;
  for (std::string_view line : split_lines(text)) {
    ++line_no;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string_view> f = split(line, '\t');
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(line_no) + ": " + why;
      return false;
    };
    if (f.size() != 9) return fail("expected 9 tab-separated fields, found " + std::to_string(f.size()));
    Language lang;
    unsigned long id = 0;
    // Four digits, so the folder name is the id as written.
    if (f[0].size() != 6 || !parse_hex_id(f[0], id) || id == 0)
      return fail("language id '" + std::string(f[0]) + "' is not 0x and four hex digits");
    lang.id = static_cast<uint16_t>(id);
    if (f[1] != "-") lang.catalog = f[1];
    lang.codepage = f[2];
    lang.charset = f[3];
    for (int i = 0; i < kKeyRoleCount; ++i) {
      std::string_view k = f[4 + i];
      if (k.size() != 1 || !is_ascii_alnum(k[0]))
        return fail(std::string("access key for ") + kRoleNames[i] + " must be one letter or digit");
      lang.keys[i] = k;
    }
    lang.name = f[8];
    if (lang.codepage.empty() || lang.charset.empty() || lang.name.empty()) return fail("empty field");
    for (const Language& other : out)
      if (other.id == lang.id) return fail("language " + lang.dir_name() + " listed twice");
    if (out.size() >= kMaxLanguages) return fail("too many languages");
    out.push_back(std::move(lang));
  }
  if (out.empty()) {
    error = "no languages";
    return false;
  }
  return true;
}

}  // namespace pagegen
