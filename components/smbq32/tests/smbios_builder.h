// Writes SMBIOS tables and dump files for tests, seeds and the benchmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace smbq32::test {

using Bytes = std::vector<std::uint8_t>;

struct Structure {
  std::uint8_t type = 0;
  std::uint16_t handle = 0;
  Bytes fields;  // the formatted area after the four header bytes
  std::vector<std::string> strings;
  std::optional<std::uint8_t> length{};  // a deliberately wrong length byte
};

struct Table {
  Bytes bytes;
  std::uint16_t count = 0;
};

Table encode_table(const std::vector<Structure>& structures);

// The fields the library reports. An empty text is written as string number 0.
struct Machine {
  std::string bios_vendor = "Ketrel Firmware";
  std::string bios_version = "K1.07";
  std::string bios_release_date = "03/14/2002";
  std::string system_manufacturer = "Ketrel";
  std::string system_serial_number = "KT0012345";
  std::string board_product_name = "KB-845";
  bool with_board = true;
};

Structure bios_structure(const Machine& m);
Structure system_structure(const Machine& m);
Structure board_structure(const Machine& m);
Structure end_of_table(std::uint16_t handle);

// Types 0, 1, 2 (unless left out) and 127.
std::vector<Structure> machine_structures(const Machine& m);

enum class Entry { Legacy, V2, V3 };

// The dump layout: the entry point at offset 0, the table at offset 32, the
// entry point's address field pointing there and its checksums fixed up.
struct DumpOptions {
  Entry entry = Entry::V3;
  std::optional<std::uint32_t> table_length{};  // what the entry point announces
  std::optional<std::uint16_t> count{};         // Legacy and V2 structure count
  bool bad_checksum = false;
  std::size_t file_size = std::numeric_limits<std::size_t>::max();  // cut the file here
};

constexpr std::uint32_t kDumpTableOffset = 32;

Bytes entry_point(Entry entry, std::uint64_t address, std::uint32_t table_length, std::uint16_t count);
Bytes make_dump(const Table& table, const DumpOptions& options = {});
Bytes make_dump(const Machine& m, const DumpOptions& options = {});

void write_file(const std::string& path, const Bytes& bytes);

}  // namespace smbq32::test
