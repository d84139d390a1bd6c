// Fetching the SMBIOS bytes: the only place that knows where they live.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace smbq32 {

struct RawSmbios {
  // For a dump, `entry_point` holds the whole file and `table` stays empty.
  std::vector<std::uint8_t> entry_point;
  std::vector<std::uint8_t> table;
  bool is_dump = false;
};

// At most `limit` bytes of the file; nullopt when it cannot be opened.
std::optional<std::vector<std::uint8_t>> read_file_bounded(const std::string& path, std::size_t limit);

// The dump named by SMBQ32_DUMP when set, else the kernel's copies under
// /sys/firmware/dmi/tables.
std::optional<RawSmbios> read_smbios();

}  // namespace smbq32
