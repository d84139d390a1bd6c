#include "present.h"

#include <algorithm>
#include <cstring>

namespace smbq32 {
namespace {

bool is_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Up to four digits, which keeps the value far from overflow.
bool parse_number(std::string_view text, int& out) {
  if (text.empty() || text.size() > 4) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = value;
  return true;
}

}  // namespace

int copy_text(char* buf, int size, std::string_view text) {
  if (!buf || size <= 0) return 0;
  std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
  return static_cast<int>(n);
}

bool is_ketrel_manufacturer(std::string_view manufacturer) {
  constexpr std::string_view kName = "ketrel";
  std::size_t start = manufacturer.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  std::string_view rest = manufacturer.substr(start);
  if (rest.size() < kName.size()) return false;
  for (std::size_t i = 0; i < kName.size(); ++i)
    if (lower(rest[i]) != kName[i]) return false;
  return rest.size() == kName.size() || !is_alnum(rest[kName.size()]);
}

Version parse_version(const char* text, Version fallback) {
  if (!text) return fallback;
  std::string_view s(text);
  std::size_t dot = s.find('.');
  if (dot == std::string_view::npos) return fallback;
  Version v;
  if (!parse_number(s.substr(0, dot), v.major) || !parse_number(s.substr(dot + 1), v.minor)) return fallback;
  return v;
}

}  // namespace smbq32
