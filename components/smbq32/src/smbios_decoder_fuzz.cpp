// Any bytes as a dump file, and as a bare table (so the walk is reached
// without the fuzzer having to find a valid checksum first).
#include <cstddef>
#include <cstdint>
#include <span>

#include "smbios_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  smbq32::decode_dump(bytes);
  smbq32::decode_table(bytes, 0);
  if (size > 32) smbq32::decode_split(bytes.first(32), bytes.subspan(32));
  return 0;
}
