#include <functional>

#include "icons.h"

namespace picgen {

namespace {

using Pattern = std::function<Rgba(int x, int y)>;
using Index = std::function<int(int x, int y)>;
using Mask = std::function<bool(int x, int y)>;

IconImage indexed(int size, int bpp, std::vector<Rgb> palette, const Index& index, const Mask& clear) {
  IconImage img{size, bpp, std::move(palette), {}, {}, {}, false};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      img.index.push_back(uint8_t(index(x, y)));
      img.clear.push_back(clear(x, y));
    }
  return img;
}

IconImage coloured(int size, int bpp, const Pattern& colour, const Mask& clear, bool png = false) {
  IconImage img{size, bpp, {}, {}, {}, {}, png};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      img.colour.push_back(colour(x, y));
      img.clear.push_back(clear(x, y));
    }
  return img;
}

uint8_t byte(int v) { return uint8_t(v & 0xFF); }

}  // namespace

std::vector<IconImage> decoder_test_icon() {
  std::vector<Rgb> palette16, palette256;
  for (int i = 0; i < 16; ++i) palette16.push_back({byte(i * 16), byte(255 - i * 16), byte(i)});
  for (int i = 0; i < 256; ++i) palette256.push_back({byte(i), byte(i * 3), byte(255 - i)});
  const Mask none = [](int, int) { return false; };
  return {
      indexed(
          16, 4, palette16, [](int x, int y) { return (x + y) % 16; }, [](int x, int) { return x < 2; }),
      indexed(
          32, 8, palette256, [](int x, int y) { return (x * 7 + y * 3) % 256; },
          [](int, int y) { return y < 3; }),
      coloured(
          48, 24,
          [](int x, int y) {
            return Rgba{byte(x * 5), byte(y * 5), byte((x + y) * 2), 0};
          },
          [](int x, int y) { return x == y; }),
      coloured(
          32, 32,
          [](int x, int y) {
            return Rgba{byte(x * 8), byte(y * 8), 128, byte(x * 8 + 7)};
          },
          none),
      coloured(
          64, 32,
          [](int x, int y) {
            return Rgba{byte(x * 4), byte(y * 4), 0x40, byte(x + y < 8 ? 0 : 255)};
          },
          none, true),
  };
}

}  // namespace picgen
