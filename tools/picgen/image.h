// Plain pixel buffers passed between drawing, palette building and encoding.
#pragma once
#include <cstdint>
#include <vector>

namespace picgen {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Premultiplied RGBA, as cairo draws it.
struct Pixel {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<Pixel> px;
};

constexpr Rgb kDesktopPanel{0xc3, 0xba, 0xb6};   // area behind the desktop keys
constexpr Rgb kPortablePanel{0x80, 0x80, 0x80};  // the portable panels' "gray" box

}  // namespace picgen
