// Reading a file named from outside without being stalled or flooded by it:
// only a regular file is read (a FIFO or device is never waited on), and no
// more than the reader accepts.
#pragma once
#include <cstddef>
#include <string>

namespace lumatap {

enum class FileRead { ok, missing, not_regular, too_large, failed };

FileRead read_regular_file(const std::string& unix_path, std::size_t max_bytes, std::string& out);

}  // namespace lumatap
