// icongen NAME OUT.ico: draws one of the icons (brisklet, probelet, vantrel,
// decoder-test) into an icon file. icongen --png SIZE OUT.png: Brisklet's
// icon at one size as the PNG that desktop icon themes take.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "icons.h"

namespace {

bool write_file(const char* path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

// The 256-colour drawing as RGBA, the clear pixels transparent.
std::vector<uint8_t> theme_png(int size) {
  const picgen::IconImage img = picgen::brisklet_icon_image(size, 8);
  std::vector<picgen::Rgba> pixels;
  for (size_t i = 0; i < img.index.size(); ++i) {
    const picgen::Rgb c = img.palette[img.index[i]];
    pixels.push_back({c.r, c.g, c.b, uint8_t(img.clear[i] ? 0 : 255)});
  }
  return picgen::encode_png(size, size, pixels);
}

}  // namespace

int main(int argc, char** argv) {
  const std::map<std::string, std::vector<picgen::IconImage> (*)()> icons = {
      {"brisklet", picgen::brisklet_icon},
      {"probelet", picgen::probelet_icon},
      {"vantrel", picgen::vantrel_icon},
      {"decoder-test", picgen::decoder_test_icon},
  };
  try {
    if (argc == 4 && std::string(argv[1]) == "--png") {
      const int size = std::atoi(argv[2]);
      if (size < 16 || size > 512) return 2;
      return write_file(argv[3], theme_png(size)) ? 0 : 1;
    }
    const auto icon = argc == 3 ? icons.find(argv[1]) : icons.end();
    if (icon == icons.end()) {
      std::fprintf(stderr,
                   "usage: icongen brisklet|probelet|vantrel|decoder-test OUT.ico\n"
                   "       icongen --png SIZE OUT.png\n");
      return 2;
    }
    return write_file(argv[2], picgen::encode_ico(icon->second())) ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "icongen: %s\n", e.what());
    return 1;
  }
}
