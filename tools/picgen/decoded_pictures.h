// Test-side view of the picture files as giflib's and libjpeg's own decoders
// read them, kept apart from the generator so the tests check the files, not
// the code that wrote them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace picgen::test {

struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  bool local_palette = false;
  bool has_control = false;  // a Graphic Control Extension precedes the frame
  int disposal = 0;
  int delay = 0;
  int transparent = -1;
  std::vector<uint8_t> indices;
};

struct DecodedGif {
  std::string signature;  // the file's first six bytes
  int width = 0, height = 0;
  int palette_size = 0;           // entries of the global colour table, 0 without one
  std::vector<uint32_t> palette;  // 0xRRGGBB
  bool has_loop = false;
  int loop_count = -1;
  std::vector<GifFrame> frames;

  // The picture as shown after frames 0..k, on `background` (0xRRGGBB).
  std::vector<uint32_t> composite(size_t k, uint32_t background) const;
  // Which pixels stay see-through after frames 0..k.
  std::vector<bool> see_through(size_t k) const;
};

std::optional<DecodedGif> decode_gif(const std::string& path, std::string* error);

struct DecodedJpeg {
  int width = 0, height = 0, components = 0;
  std::vector<uint8_t> rgb;
};

// libjpeg's reading of a JPEG file, as RGB.
std::optional<DecodedJpeg> decode_jpeg(const std::string& path);

// The build and source trees: LUMATAP_BINARY_DIR / LUMATAP_SOURCE_DIR when
// set, else the trees this test was configured in.
std::string build_dir();
std::string source_dir();
// <build>/pages/pictures.
std::string pictures_dir();

}  // namespace picgen::test
