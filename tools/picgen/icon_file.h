// Icon files (.ico): a directory of images, each a device-independent bitmap
// with its AND mask or a PNG, as the resource compiler and the shell read them.
#pragma once
#include <cstdint>
#include <vector>

#include "image.h"

namespace picgen {

// Straight (not premultiplied) colour and opacity.
struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct IconImage {
  int size = 0;                // width and height, 1 to 256
  int bpp = 0;                 // 4 or 8: palette indices; 24 or 32: colours
  std::vector<Rgb> palette;    // 1 << bpp colours when bpp <= 8
  std::vector<uint8_t> index;  // bpp <= 8: one per pixel, top row first
  std::vector<Rgba> colour;    // bpp >= 24: one per pixel, top row first
  std::vector<bool> clear;     // the AND mask: where the background shows
  bool png = false;            // stored as a PNG of `colour` (bpp 32), no mask
};

std::vector<uint8_t> encode_ico(const std::vector<IconImage>& images);

// An RGBA PNG of straight colours, top row first.
std::vector<uint8_t> encode_png(int width, int height, const std::vector<Rgba>& pixels);

}  // namespace picgen
