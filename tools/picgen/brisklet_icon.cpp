#include <algorithm>
#include <cmath>

#include "icons.h"

namespace picgen {

namespace {

enum Part { kClear, kOutline, kSide, kFace, kLetter };

// Signed distance from (x, y) to a rounded rectangle, in the same units.
double rounded_rect_distance(double x, double y, double l, double t, double r, double b, double radius) {
  const double cx = (l + r) / 2, cy = (t + b) / 2;
  const double hx = (r - l) / 2 - radius, hy = (b - t) / 2 - radius;
  const double dx = std::max(std::fabs(x - cx) - hx, 0.0);
  const double dy = std::max(std::fabs(y - cy) - hy, 0.0);
  const double inside = std::min(std::max(std::fabs(x - cx) - hx, std::fabs(y - cy) - hy), 0.0);
  return std::sqrt(dx * dx + dy * dy) + inside - radius;
}

bool in_rect(double x, double y, double l, double t, double r, double b) {
  return x >= l && x < r && y >= t && y < b;
}

// What lies under the centre of pixel (px, py) of a size x size image.
Part part_at(int px, int py, int size) {
  const double u = (px + 0.5) / size, v = (py + 0.5) / size;
  const double pixel = 1.0 / size;
  const double cap = rounded_rect_distance(u, v, 0.04, 0.08, 0.96, 0.96, 0.14);
  if (cap > 0) return kClear;
  if (cap > -pixel) return kOutline;
  // The "i": dot, stem with a top serif, and a foot.
  const double du = u - 0.5, dv = v - 0.25;
  if (du * du + dv * dv < 0.085 * 0.085) return kLetter;
  if (in_rect(u, v, 0.42, 0.38, 0.58, 0.70) || in_rect(u, v, 0.34, 0.38, 0.58, 0.45) ||
      in_rect(u, v, 0.32, 0.63, 0.68, 0.71))
    return kLetter;
  const double face = rounded_rect_distance(u, v, 0.14, 0.11, 0.86, 0.78, 0.09);
  return face <= 0 ? kFace : kSide;
}

}  // namespace

IconImage brisklet_icon_image(int size, int bpp) {
  IconImage img;
  img.size = size;
  img.bpp = bpp;
  img.palette.assign(kPalette16.begin(), kPalette16.end());
  if (bpp == 8) {
    // Shades of the face from light at the top to grey at the bottom, and a
    // deeper red for the letter.
    for (int i = 0; i < 32; ++i) {
      const auto g = uint8_t(250 - i * 2);
      img.palette.push_back({g, g, g});
    }
    img.palette.push_back({150, 16, 24});
    img.palette.push_back({96, 96, 104});
    img.palette.resize(256, Rgb{0, 0, 0});
  }
  img.index.assign(size_t(size) * size, 0);
  img.clear.assign(size_t(size) * size, false);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      uint8_t c = 0;
      switch (part_at(x, y, size)) {
        case kClear:
          img.clear[size_t(y) * size + x] = true;
          break;
        case kOutline:
          break;
        case kSide:
          c = bpp == 8 ? 49 : 8;
          break;
        case kFace:
          c = bpp == 8 ? uint8_t(16 + std::min(31, y * 32 / size)) : 7;
          break;
        case kLetter:
          c = bpp == 8 ? 48 : 1;
          break;
      }
      img.index[size_t(y) * size + x] = c;
    }
  }
  return img;
}

std::vector<IconImage> brisklet_icon() {
  std::vector<IconImage> images;
  for (int bpp : {4, 8})
    for (int size : {16, 32, 48}) images.push_back(brisklet_icon_image(size, bpp));
  return images;
}

}  // namespace picgen
