// GIF89a encoding through giflib.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "quantize.h"

namespace picgen {

// Several frames make an endless animation: a NETSCAPE2.0 loop count of 0, and
// every frame shown for delay 0 and left in place under the next.
// Throws std::runtime_error when giflib fails.
std::vector<uint8_t> encode_gif(const IndexedFrames& picture);

}  // namespace picgen
