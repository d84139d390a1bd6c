#include "resources/res_format.h"

namespace lumatap::rsrc {

namespace {

std::uint32_t u32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// A type or name field inside [pos, end): 0xFFFF + id, or a zero-terminated
// UTF-16 string. Advances pos; false when it runs past end.
bool read_id(std::span<const std::uint8_t> b, std::size_t& pos, std::size_t end, ResId& id,
             std::u16string& stored) {
  if (pos + 2 > end) return false;
  if (u16(&b[pos]) == 0xFFFF) {
    if (pos + 4 > end) return false;
    id = ResId::of_id(u16(&b[pos + 2]));
    stored.clear();
    pos += 4;
    return true;
  }
  std::u16string text;
  for (;;) {
    if (pos + 2 > end) return false;
    char16_t c = u16(&b[pos]);
    pos += 2;
    if (c == 0) break;
    text.push_back(c);
  }
  stored = text;
  id = ResId::of_name(std::move(text));
  return true;
}

}  // namespace

bool parse_res(std::span<const std::uint8_t> b, std::vector<Entry>& out) {
  std::vector<Entry> found;
  std::size_t pos = 0;
  const std::size_t size = b.size();
  while (pos < size) {
    if (size - pos < 8) {
      for (std::size_t i = pos; i < size; ++i)
        if (b[i] != 0) return false;
      break;
    }
    const std::uint64_t data_size = u32(&b[pos]);
    const std::uint64_t header_size = u32(&b[pos + 4]);
    if (data_size == 0 && header_size == 0) {  // padding between joined streams
      pos += 8;
      continue;
    }
    // 8 bytes of sizes, two ids of at least 2 bytes, 16 bytes of fixed fields.
    if (header_size < 28 || header_size > size - pos) return false;
    if (data_size > size - pos - header_size) return false;
    const std::size_t header_end = pos + header_size;
    Entry e;
    std::size_t p = pos + 8;
    if (!read_id(b, p, header_end, e.type, e.stored_name)) return false;
    if (!read_id(b, p, header_end, e.name, e.stored_name)) return false;
    p = pos + ((p - pos + 3) & ~std::size_t{3});
    if (p + 16 > header_end) return false;
    e.language = u16(&b[p + 6]);
    e.data = b.subspan(header_end, data_size);
    // The leading empty entry (type 0, name 0) marks a stream's start.
    if (!(e.type.is_id() && e.type.id == 0)) found.push_back(std::move(e));
    const std::uint64_t next = header_end + ((data_size + 3) & ~std::uint64_t{3});
    if (next > size) {
      // The last entry's data may stop short of its alignment.
      for (std::size_t i = header_end + data_size; i < size; ++i)
        if (b[i] != 0) return false;
      break;
    }
    pos = next;
  }
  for (auto& e : found) out.push_back(std::move(e));
  return true;
}

}  // namespace lumatap::rsrc
