// Turns drawn frames into one shared 256-colour palette and index planes.
#pragma once
#include <cstddef>
#include <vector>

#include "image.h"

namespace picgen {

struct IndexedFrames {
  int width = 0;
  int height = 0;
  std::vector<Rgb> palette;  // always 256 entries
  int transparent_index = -1;
  std::vector<std::vector<uint8_t>> frames;
};

// Coverage at or above which a pixel of a transparent picture is drawn.
constexpr int kOpaqueThreshold = 96;

// Partly covered pixels are flattened over `matte`, the colour the picture will
// sit on, so anti-aliased edges carry no halo. A transparent picture keeps one
// mask for all frames: with frames left in place, a pixel once drawn must stay
// drawn, or an earlier frame's glow would show through.
IndexedFrames index_frames(const std::vector<Image>& frames, Rgb matte, bool transparent);

// Median cut over a colour histogram; at most `max_colours` entries.
std::vector<Rgb> median_cut(const std::vector<Rgb>& pixels, size_t max_colours);

}  // namespace picgen
