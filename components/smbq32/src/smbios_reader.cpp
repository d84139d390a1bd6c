#include "smbios_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "smbios_decoder.h"

namespace smbq32 {
namespace {

constexpr const char* kSysfsEntryPoint = "/sys/firmware/dmi/tables/smbios_entry_point";
constexpr const char* kSysfsTable = "/sys/firmware/dmi/tables/DMI";
constexpr std::size_t kMaxEntryPointFile = 64;
// Room for the entry point block in front of a full-size table.
constexpr std::size_t kMaxDumpFile = kMaxTableSize + 4096;

}  // namespace

std::optional<std::vector<std::uint8_t>> read_file_bounded(const std::string& path, std::size_t limit) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[8192];
  while (bytes.size() < limit) {
    std::size_t want = std::min(sizeof chunk, limit - bytes.size());
    std::size_t got = std::fread(chunk, 1, want, f);
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (got < want) break;
  }
  std::fclose(f);
  return bytes;
}

std::optional<RawSmbios> read_smbios() {
  RawSmbios raw;
  const char* dump = std::getenv("SMBQ32_DUMP");
  if (dump && *dump) {
    auto file = read_file_bounded(dump, kMaxDumpFile);
    if (!file) return std::nullopt;
    raw.entry_point = std::move(*file);
    raw.is_dump = true;
    return raw;
  }
  auto entry = read_file_bounded(kSysfsEntryPoint, kMaxEntryPointFile);
  auto table = read_file_bounded(kSysfsTable, kMaxTableSize);
  if (!entry || !table) return std::nullopt;
  raw.entry_point = std::move(*entry);
  raw.table = std::move(*table);
  return raw;
}

}  // namespace smbq32
