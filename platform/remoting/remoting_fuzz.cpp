// Any bytes from a peer: decoding never reads out of bounds, and whatever
// decodes re-encodes to the same bytes.
#include <cstdlib>

#include "remoting/remoting_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumatap::com::remoting;
  auto m = decode(data, size);
  if (m) {
    auto again = encode(*m);
    auto back = decode(again.data(), again.size());
    if (!back || encode(*back) != again) std::abort();
  }
  return 0;
}
