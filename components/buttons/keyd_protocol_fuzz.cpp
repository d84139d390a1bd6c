// The key service's line protocol: any bytes a client sends, in any pieces.
#include <cstddef>
#include <cstdint>
#include <string>

#include "keyd_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumatap::buttons::keyd;
  LineBuffer in;
  // Fed in pieces of varying size, as a socket delivers them.
  std::size_t at = 0, piece = 1;
  std::string line;
  while (at < size) {
    std::size_t n = std::min(piece, size - at);
    if (!in.feed(reinterpret_cast<const char*>(data) + at, n)) break;
    at += n;
    piece = piece * 3 % 61 + 1;
    while (in.next(line)) {
      if (line.size() >= kMaxLine) __builtin_trap();
      if (auto m = parse(line)) {
        // What parses formats back to the same line.
        std::string back = format(*m);
        if (back != line + "\n") __builtin_trap();
      }
    }
  }
  return 0;
}
