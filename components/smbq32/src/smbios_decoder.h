// SMBIOS decoding: pure functions over bytes the reader has fetched. Nothing
// here reads files or trusts a length it has not checked against the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace smbq32 {

// Tables larger than this are cut; real ones are a few KiB.
inline constexpr std::size_t kMaxTableSize = 1 << 20;

struct EntryPoint {
  enum class Kind { Legacy, V2, V3 };
  Kind kind = Kind::V3;
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  std::uint64_t table_address = 0;
  // Exact for Legacy and V2, an upper bound for V3.
  std::uint32_t table_length = 0;
  // Number of structures for Legacy and V2; 0 (unknown) for V3.
  std::uint16_t structure_count = 0;
};

// Recognises "_SM3_", "_SM_" (with its "_DMI_" part) and a bare legacy "_DMI_"
// entry point at the start of `bytes`; a bad checksum or an impossible length
// means no entry point.
std::optional<EntryPoint> parse_entry_point(std::span<const std::uint8_t> bytes);

struct MachineInfo {
  std::string bios_vendor;
  std::string bios_version;
  std::string bios_release_date;
  std::string system_manufacturer;
  std::string system_serial_number;
  std::string board_product_name;
};

// Walks the structures of `table` (stopping after `structure_count` of them
// when nonzero, at type 127, at the first damaged structure or at the end)
// and takes the fields from the first structure of each type.
MachineInfo decode_table(std::span<const std::uint8_t> table, std::uint16_t structure_count);

// A dump file: the entry point at offset 0, the table at the offset its
// address field gives. A table running past the file's end is cut there.
std::optional<MachineInfo> decode_dump(std::span<const std::uint8_t> file);

// The kernel's two files: the entry point and the table on its own.
std::optional<MachineInfo> decode_split(std::span<const std::uint8_t> entry_point,
                                        std::span<const std::uint8_t> table);

}  // namespace smbq32
