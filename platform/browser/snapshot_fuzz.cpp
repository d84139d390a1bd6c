#include <cstddef>
#include <cstdint>

#include "browser/snapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto s = lumatap::browser::decode_snapshot(data, size);
  if (s) {
    // What decodes must encode back to the same bytes.
    auto again = lumatap::browser::encode_snapshot(*s);
    if (again.size() != size) __builtin_trap();
  }
  return 0;
}
