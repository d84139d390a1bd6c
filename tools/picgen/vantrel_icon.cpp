#include <cmath>

#include "icons.h"

namespace picgen {

namespace {

// A rounded square key cap: dark rim, blue face, white centre dot.
Rgba pixel(int x, int y, int size) {
  const double r = size / 2.0;
  const double cx = r - 0.5, cy = r - 0.5;
  const double dx = std::fabs(x - cx), dy = std::fabs(y - cy);
  const double corner = size * 0.25;
  const double ex = dx - (r - corner), ey = dy - (r - corner);
  if (ex > 0 && ey > 0 && ex * ex + ey * ey > corner * corner) return {0, 0, 0, 0};
  if (dx > r - size / 10.0 || dy > r - size / 10.0) return {0x20, 0x30, 0x60, 0xFF};
  if (dx * dx + dy * dy < (size * 0.18) * (size * 0.18)) return {0xFF, 0xFF, 0xFF, 0xFF};
  return {0x30, 0x70, 0xD0, 0xFF};
}

IconImage draw(int size) {
  IconImage img;
  img.size = size;
  img.bpp = 32;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      img.colour.push_back(pixel(x, y, size));
      img.clear.push_back(img.colour.back().a == 0);
    }
  return img;
}

}  // namespace

std::vector<IconImage> vantrel_icon() { return {draw(32), draw(16)}; }

}  // namespace picgen
