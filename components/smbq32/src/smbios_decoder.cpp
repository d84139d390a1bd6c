#include "smbios_decoder.h"

#include <algorithm>
#include <cstring>

namespace smbq32 {
namespace {

using Bytes = std::span<const std::uint8_t>;

std::uint16_t u16(Bytes b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }

std::uint32_t u32(Bytes b, std::size_t at) {
  return static_cast<std::uint32_t>(u16(b, at)) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}

std::uint64_t u64(Bytes b, std::size_t at) {
  return static_cast<std::uint64_t>(u32(b, at)) | static_cast<std::uint64_t>(u32(b, at + 4)) << 32;
}

bool has_anchor(Bytes b, const char* anchor) {
  std::size_t n = std::strlen(anchor);
  return b.size() >= n && std::memcmp(b.data(), anchor, n) == 0;
}

bool checksum_ok(Bytes b) {
  std::uint8_t sum = 0;
  for (std::uint8_t byte : b) sum = static_cast<std::uint8_t>(sum + byte);
  return sum == 0;
}

// The entry point structures are at most 32 bytes; a longer stated length
// would make the checksum cover bytes that are not part of it, a shorter one
// would leave fields unchecked (down to none at all for length 0). Some old
// firmware states 0x1E for the 0x1F bytes of "_SM_", whose last byte the
// "_DMI_" checksum covers anyway.
constexpr std::size_t kMaxEntryLength = 0x20;
constexpr std::size_t kV3Length = 0x18;
constexpr std::size_t kMinV2Length = 0x1E;

std::optional<EntryPoint> parse_v3(Bytes b) {
  if (b.size() < kV3Length) return std::nullopt;
  std::size_t length = b[0x06];
  if (length < kV3Length || length > kMaxEntryLength || length > b.size() || !checksum_ok(b.first(length)))
    return std::nullopt;
  EntryPoint ep;
  ep.kind = EntryPoint::Kind::V3;
  ep.major = b[0x07];
  ep.minor = b[0x08];
  ep.table_length = u32(b, 0x0C);
  ep.table_address = u64(b, 0x10);
  return ep;
}

// The 15-byte "_DMI_" structure, alone (legacy) or as the second half of "_SM_".
std::optional<EntryPoint> parse_dmi(Bytes b) {
  if (b.size() < 0x0F || !has_anchor(b, "_DMI_") || !checksum_ok(b.first(0x0F))) return std::nullopt;
  EntryPoint ep;
  ep.kind = EntryPoint::Kind::Legacy;
  ep.table_length = u16(b, 0x06);
  ep.table_address = u32(b, 0x08);
  ep.structure_count = u16(b, 0x0C);
  ep.major = b[0x0E] >> 4;
  ep.minor = b[0x0E] & 0x0F;
  return ep;
}

std::optional<EntryPoint> parse_v2(Bytes b) {
  if (b.size() < 0x1F) return std::nullopt;
  std::size_t length = b[0x05];
  if (length < kMinV2Length || length > kMaxEntryLength || length > b.size() || !checksum_ok(b.first(length)))
    return std::nullopt;
  auto ep = parse_dmi(b.subspan(0x10));
  if (!ep) return std::nullopt;
  ep->kind = EntryPoint::Kind::V2;
  ep->major = b[0x06];
  ep->minor = b[0x07];
  return ep;
}

// Bytes outside printable ASCII would garble the viewer's lists and are not
// text in every ANSI code page; they show as '.'.
std::string printable(Bytes raw) {
  std::string text(raw.size(), '.');
  for (std::size_t i = 0; i < raw.size(); ++i)
    if (raw[i] >= 0x20 && raw[i] < 0x7F) text[i] = static_cast<char>(raw[i]);
  return text;
}

struct Structure {
  Bytes formatted;  // header included, so field offsets are the documented ones
  Bytes strings;    // the string set without its final zero
};

// The string a field of the formatted area names. A field beyond the
// structure's length, number 0 and a number past the last string are all "no
// string".
std::string field_string(const Structure& s, std::size_t offset) {
  if (offset >= s.formatted.size()) return {};
  unsigned number = s.formatted[offset];
  if (number == 0) return {};
  std::size_t start = 0;
  for (unsigned i = 1; start < s.strings.size(); ++i) {
    std::size_t end = start;
    while (end < s.strings.size() && s.strings[end] != 0) ++end;
    if (i == number) return printable(s.strings.subspan(start, end - start));
    start = end + 1;
  }
  return {};
}

}  // namespace

std::optional<EntryPoint> parse_entry_point(Bytes bytes) {
  if (has_anchor(bytes, "_SM3_")) return parse_v3(bytes);
  if (has_anchor(bytes, "_SM_")) return parse_v2(bytes);
  if (has_anchor(bytes, "_DMI_")) return parse_dmi(bytes);
  return std::nullopt;
}

MachineInfo decode_table(Bytes table, std::uint16_t structure_count) {
  table = table.first(std::min(table.size(), kMaxTableSize));
  MachineInfo info;
  bool seen_bios = false, seen_system = false, seen_board = false;
  std::size_t at = 0;
  for (unsigned index = 0; (structure_count == 0 || index < structure_count) && at + 4 <= table.size();
       ++index) {
    std::uint8_t type = table[at];
    std::size_t length = table[at + 1];
    // Too short to hold its own header, or cut off: the next one cannot be found.
    if (length < 4 || length > table.size() - at) break;
    std::size_t end = at + length;
    while (end + 1 < table.size() && (table[end] != 0 || table[end + 1] != 0)) ++end;
    if (end + 1 >= table.size()) break;
    Structure s{table.subspan(at, length), table.subspan(at + length, end - (at + length))};
    if (type == 0 && !seen_bios) {
      seen_bios = true;
      info.bios_vendor = field_string(s, 0x04);
      info.bios_version = field_string(s, 0x05);
      info.bios_release_date = field_string(s, 0x08);
    } else if (type == 1 && !seen_system) {
      seen_system = true;
      info.system_manufacturer = field_string(s, 0x04);
      info.system_serial_number = field_string(s, 0x07);
    } else if (type == 2 && !seen_board) {
      seen_board = true;
      info.board_product_name = field_string(s, 0x05);
    } else if (type == 127) {
      break;
    }
    at = end + 2;
  }
  return info;
}

std::optional<MachineInfo> decode_dump(Bytes file) {
  auto ep = parse_entry_point(file);
  if (!ep) return std::nullopt;
  if (ep->table_address >= file.size()) return std::nullopt;
  Bytes rest = file.subspan(static_cast<std::size_t>(ep->table_address));
  return decode_table(rest.first(std::min<std::size_t>(rest.size(), ep->table_length)), ep->structure_count);
}

std::optional<MachineInfo> decode_split(Bytes entry_point, Bytes table) {
  auto ep = parse_entry_point(entry_point);
  if (!ep) return std::nullopt;
  return decode_table(table.first(std::min<std::size_t>(table.size(), ep->table_length)),
                      ep->structure_count);
}

}  // namespace smbq32
