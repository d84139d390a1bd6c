#include <cmath>
#include <optional>

#include "icons.h"

namespace picgen {

namespace {

enum Colour : uint8_t {
  kBlack = 0,
  kMaroon = 1,
  kGreen = 2,
  kDarkCyan = 6,
  kSilver = 7,
  kYellow = 11,
  kCyan = 14,
  kWhite = 15,
};

bool between(double lo, double x, double hi) { return lo <= x && x <= hi; }

// The colour at the point (u, v) of the unit square, or none where clear.
std::optional<Colour> colour_at(double u, double v) {
  // Magnifier over the lower right: handle, ring, glass.
  const double cx = 0.66, cy = 0.64, r = 0.22;
  const double d2 = (u - cx) * (u - cx) + (v - cy) * (v - cy);
  if (0.78 < u + v && u > 0.78 && v > 0.78 && std::fabs(u - v) < 0.09 && u < 0.98 && v < 0.98) return kMaroon;
  if ((r - 0.06) * (r - 0.06) <= d2 && d2 <= r * r) return kBlack;
  const bool in_body = between(0.28, u, 0.72) && between(0.28, v, 0.72);
  if (d2 < (r - 0.06) * (r - 0.06)) return in_body ? kDarkCyan : kCyan;  // the chip seen through the glass
  if (!between(0.06, u, 0.94) || !between(0.06, v, 0.94)) return std::nullopt;
  // The board: the chip's body, its pins, traces.
  if (in_body) return between(0.32, u, 0.38) && between(0.32, v, 0.38) ? kWhite : kBlack;
  const bool pin = between(0.28, u, 0.72)   ? int(u * 10) % 2 == 0
                   : between(0.28, v, 0.72) ? int(v * 10) % 2 == 0
                                            : false;
  const bool near_body = ((0.2 <= v && v < 0.28) || (0.72 < v && v <= 0.8)) && between(0.28, u, 0.72);
  const bool beside_body = ((0.2 <= u && u < 0.28) || (0.72 < u && u <= 0.8)) && between(0.28, v, 0.72);
  if ((near_body || beside_body) && pin) return kSilver;
  if (std::fabs(v - 0.14) < 0.025 || std::fabs(u - 0.14) < 0.025) return kYellow;
  return kGreen;
}

IconImage draw(int size) {
  IconImage img;
  img.size = size;
  img.bpp = 4;
  img.palette.assign(kPalette16.begin(), kPalette16.end());
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const std::optional<Colour> c = colour_at((x + 0.5) / size, (y + 0.5) / size);
      img.index.push_back(c.value_or(kBlack));
      img.clear.push_back(!c);
    }
  return img;
}

}  // namespace

std::vector<IconImage> probelet_icon() { return {draw(32), draw(16)}; }

}  // namespace picgen
