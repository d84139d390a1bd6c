#include "resfile.h"

namespace pagegen::test {

namespace {

bool read16(const std::string& b, size_t at, uint16_t& v) {
  if (at + 2 > b.size()) return false;
  v = static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
  return true;
}

bool read32(const std::string& b, size_t at, uint32_t& v) {
  uint16_t lo, hi;
  if (!read16(b, at, lo) || !read16(b, at + 2, hi)) return false;
  v = lo | (static_cast<uint32_t>(hi) << 16);
  return true;
}

// An ordinal (0xFFFF, id) or a zero-terminated UTF-16 name.
bool read_id(const std::string& b, size_t& at, size_t end, bool& is_id, uint16_t& id, std::u16string& name) {
  uint16_t first;
  if (at + 2 > end || !read16(b, at, first)) return false;
  if (first == 0xffff) {
    is_id = true;
    at += 2;
    if (at + 2 > end || !read16(b, at, id)) return false;
    at += 2;
    return true;
  }
  is_id = false;
  for (;;) {
    uint16_t c;
    if (at + 2 > end || !read16(b, at, c)) return false;
    at += 2;
    if (c == 0) return true;
    name.push_back(static_cast<char16_t>(c));
  }
}

}  // namespace

bool parse_res(const std::string& b, std::vector<ResEntry>& out) {
  size_t at = 0;
  while (at + 8 <= b.size()) {
    uint32_t data_size, header_size;
    if (!read32(b, at, data_size) || !read32(b, at + 4, header_size)) return false;
    if (header_size < 32 || header_size > b.size() - at || data_size > b.size() - at - header_size)
      return false;
    size_t end = at + header_size, p = at + 8;
    ResEntry e;
    if (!read_id(b, p, end, e.type_is_id, e.type_id, e.type_name)) return false;
    if (!read_id(b, p, end, e.name_is_id, e.name_id, e.name)) return false;
    p = (p + 3) & ~size_t{3};
    // DataVersion (4), MemoryFlags (2), LanguageId (2), Version (4), Characteristics (4).
    if (p + 16 > end || !read16(b, p + 6, e.language)) return false;
    e.data = b.substr(end, data_size);
    // The first entry of every .res file is an empty marker.
    if (!(data_size == 0 && e.type_is_id && e.type_id == 0)) out.push_back(std::move(e));
    at = (end + data_size + 3) & ~size_t{3};
  }
  return at >= b.size();
}

std::vector<std::u16string> string_block(const std::string& data) {
  std::vector<std::u16string> strings;
  size_t at = 0;
  for (int i = 0; i < 16; ++i) {
    uint16_t len;
    if (!read16(data, at, len)) break;
    at += 2;
    std::u16string s;
    for (uint16_t k = 0; k < len; ++k, at += 2) {
      uint16_t c;
      if (!read16(data, at, c)) return strings;
      s.push_back(static_cast<char16_t>(c));
    }
    strings.push_back(s);
  }
  return strings;
}

std::u16string u16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace pagegen::test
