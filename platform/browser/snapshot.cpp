#include "browser/snapshot.h"

#include <cstring>

namespace lumatap::browser {
namespace {

constexpr std::uint8_t kVersion = 1;

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_text(std::vector<std::uint8_t>& out, const std::u16string& s) {
  std::size_t n = std::min(s.size(), kMaxSnapshotText);
  put32(out, static_cast<std::uint32_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(static_cast<std::uint8_t>(s[i]));
    out.push_back(static_cast<std::uint8_t>(s[i] >> 8));
  }
}

struct Reader {
  const std::uint8_t* p;
  std::size_t left;
  bool get(void* out, std::size_t n) {
    if (left < n) return false;
    std::memcpy(out, p, n);
    p += n;
    left -= n;
    return true;
  }
  bool u8(std::uint8_t& v) { return get(&v, 1); }
  bool u32(std::uint32_t& v) {
    std::uint8_t b[4];
    if (!get(b, 4)) return false;
    v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    return true;
  }
  bool u64(std::uint64_t& v) {
    std::uint32_t lo, hi;
    if (!u32(lo) || !u32(hi)) return false;
    v = lo | (static_cast<std::uint64_t>(hi) << 32);
    return true;
  }
  bool text(std::u16string& s) {
    std::uint32_t n;
    if (!u32(n) || n > kMaxSnapshotText || left < std::size_t{n} * 2) return false;
    s.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) s[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    p += std::size_t{n} * 2;
    left -= std::size_t{n} * 2;
    return true;
  }
};

}  // namespace

std::vector<std::uint8_t> encode_snapshot(const Snapshot& s) {
  std::vector<std::uint8_t> out;
  out.push_back(kVersion);
  out.push_back(static_cast<std::uint8_t>((s.top_level ? 1 : 0) | (s.has_body ? 2 : 0)));
  put64(out, s.frame_id);
  put_text(out, s.url);
  put_text(out, s.title);
  put32(out, static_cast<std::uint32_t>(s.bottom_margin));
  std::size_t n = std::min(s.elements.size(), kMaxSnapshotElements);
  put32(out, static_cast<std::uint32_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    put32(out, static_cast<std::uint32_t>(s.elements[i].offset_top));
    put32(out, static_cast<std::uint32_t>(s.elements[i].offset_height));
    put32(out, static_cast<std::uint32_t>(s.elements[i].offset_parent));
  }
  return out;
}

std::optional<Snapshot> decode_snapshot(const std::uint8_t* data, std::size_t size) {
  if (!data) return std::nullopt;
  Reader r{data, size};
  Snapshot s;
  std::uint8_t version, flags;
  std::uint32_t margin, count;
  if (!r.u8(version) || version != kVersion || !r.u8(flags) || (flags & ~3u)) return std::nullopt;
  s.top_level = flags & 1;
  s.has_body = flags & 2;
  if (!r.u64(s.frame_id) || !r.text(s.url) || !r.text(s.title) || !r.u32(margin) || !r.u32(count))
    return std::nullopt;
  s.bottom_margin = static_cast<std::int32_t>(margin);
  if (count > kMaxSnapshotElements || r.left != std::size_t{count} * 12) return std::nullopt;
  s.elements.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t t, h, p;
    r.u32(t);
    r.u32(h);
    r.u32(p);
    auto parent = static_cast<std::int32_t>(p);
    // body.all lists ancestors before descendants, so an offset parent
    // inside the list always comes earlier; anything else is damage.
    if (parent < -1 || parent >= static_cast<std::int32_t>(i)) return std::nullopt;
    s.elements[i] = {static_cast<std::int32_t>(t), static_cast<std::int32_t>(h), parent};
  }
  return s;
}

}  // namespace lumatap::browser
