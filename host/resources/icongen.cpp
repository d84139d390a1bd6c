// Draws Brisklet's program icon: a keyboard key carrying the Internet "i" in
// dark red, as 16, 32 and 48 pixel images in 16 and 256 colours, written as
// one .ico file (icongen OUT.ico), or at one size as the PNG that desktop
// icon themes take (icongen --png SIZE OUT.png).
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <fstream>
#include <vector>

namespace {

struct Rgb {
  std::uint8_t r, g, b;
};

// The standard 16-colour palette, in its usual order.
const Rgb kPalette16[16] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                            {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                            {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                            {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

enum Part { kClear, kOutline, kSide, kFace, kLetter };

// Signed distance from (x, y) to a rounded rectangle, in the same units.
double RoundedRectDistance(double x, double y, double l, double t, double r, double b, double radius) {
  const double cx = (l + r) / 2, cy = (t + b) / 2;
  const double hx = (r - l) / 2 - radius, hy = (b - t) / 2 - radius;
  const double dx = std::max(std::fabs(x - cx) - hx, 0.0);
  const double dy = std::max(std::fabs(y - cy) - hy, 0.0);
  const double inside = std::min(std::max(std::fabs(x - cx) - hx, std::fabs(y - cy) - hy), 0.0);
  return std::sqrt(dx * dx + dy * dy) + inside - radius;
}

bool InRect(double x, double y, double l, double t, double r, double b) {
  return x >= l && x < r && y >= t && y < b;
}

// What lies under the centre of pixel (px, py) of a size x size image.
Part PartAt(int px, int py, int size) {
  const double u = (px + 0.5) / size, v = (py + 0.5) / size;
  const double pixel = 1.0 / size;
  const double cap = RoundedRectDistance(u, v, 0.04, 0.08, 0.96, 0.96, 0.14);
  if (cap > 0) return kClear;
  if (cap > -pixel) return kOutline;
  // The "i": dot, stem with a top serif, and a foot.
  const double du = u - 0.5, dv = v - 0.25;
  if (du * du + dv * dv < 0.085 * 0.085) return kLetter;
  if (InRect(u, v, 0.42, 0.38, 0.58, 0.70) || InRect(u, v, 0.34, 0.38, 0.58, 0.45) ||
      InRect(u, v, 0.32, 0.63, 0.68, 0.71))
    return kLetter;
  const double face = RoundedRectDistance(u, v, 0.14, 0.11, 0.86, 0.78, 0.09);
  return face <= 0 ? kFace : kSide;
}

struct Image {
  int size;
  int bpp;
  std::vector<Rgb> palette;
  std::vector<std::uint8_t> index;  // top row first
  std::vector<bool> clear;
};

Image Draw(int size, int bpp) {
  Image img{size, bpp, {}, std::vector<std::uint8_t>(size * size), std::vector<bool>(size * size)};
  img.palette.assign(kPalette16, kPalette16 + 16);
  if (bpp == 8) {
    // Shades of the face from light at the top to grey at the bottom, and a
    // deeper red for the letter.
    for (int i = 0; i < 32; ++i) {
      const auto g = static_cast<std::uint8_t>(250 - i * 2);
      img.palette.push_back({g, g, g});
    }
    img.palette.push_back({150, 16, 24});
    img.palette.push_back({96, 96, 104});
    img.palette.resize(256, Rgb{0, 0, 0});
  }
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const Part part = PartAt(x, y, size);
      std::uint8_t c = 0;
      switch (part) {
        case kClear:
          img.clear[y * size + x] = true;
          break;
        case kOutline:
          c = 0;
          break;
        case kSide:
          c = bpp == 8 ? 49 : 8;
          break;
        case kFace:
          c = bpp == 8 ? static_cast<std::uint8_t>(16 + std::min(31, y * 32 / size)) : 7;
          break;
        case kLetter:
          c = bpp == 8 ? 48 : 1;
          break;
      }
      img.index[y * size + x] = c;
    }
  }
  return img;
}

void Put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<std::uint8_t>& out, unsigned v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// BITMAPINFOHEADER, palette, colour bits and mask, rows bottom-up.
std::vector<std::uint8_t> Encode(const Image& img) {
  std::vector<std::uint8_t> out;
  const int n = img.size;
  const int colours = 1 << img.bpp;
  const int xor_stride = ((n * img.bpp + 31) / 32) * 4;
  const int and_stride = ((n + 31) / 32) * 4;
  Put32(out, 40);
  Put32(out, n);
  Put32(out, n * 2);
  Put16(out, 1);
  Put16(out, img.bpp);
  Put32(out, 0);
  Put32(out, (xor_stride + and_stride) * n);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  for (int i = 0; i < colours; ++i) {
    out.push_back(img.palette[i].b);
    out.push_back(img.palette[i].g);
    out.push_back(img.palette[i].r);
    out.push_back(0);
  }
  for (int y = n - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(xor_stride);
    for (int x = 0; x < n; ++x) {
      const std::uint8_t c = img.index[y * n + x];
      if (img.bpp == 8)
        row[x] = c;
      else
        row[x / 2] |= static_cast<std::uint8_t>(x % 2 ? c : c << 4);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  for (int y = n - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(and_stride);
    for (int x = 0; x < n; ++x)
      if (img.clear[y * n + x]) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// The 256-colour drawing as RGBA, the clear pixels transparent.
bool WritePng(const Image& img, const char* path) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info && setjmp(png_jmpbuf(png)) == 0;
  if (ok) {
    const int n = img.size;
    png_init_io(png, f);
    png_set_IHDR(png, info, n, n, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(n) * 4);
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        const Rgb c = img.palette[img.index[y * n + x]];
        std::uint8_t* p = &row[static_cast<std::size_t>(x) * 4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = img.clear[y * n + x] ? 0 : 255;
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--png") {
    const int size = std::atoi(argv[2]);
    if (size < 16 || size > 512) return 2;
    return WritePng(Draw(size, 8), argv[3]) ? 0 : 1;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: icongen OUT.ico | icongen --png SIZE OUT.png\n");
    return 2;
  }
  std::vector<std::vector<std::uint8_t>> images;
  std::vector<Image> drawn;
  for (int bpp : {4, 8})
    for (int size : {16, 32, 48}) {
      drawn.push_back(Draw(size, bpp));
      images.push_back(Encode(drawn.back()));
    }
  std::vector<std::uint8_t> file;
  Put16(file, 0);
  Put16(file, 1);
  Put16(file, static_cast<unsigned>(images.size()));
  unsigned offset = 6 + 16 * static_cast<unsigned>(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    file.push_back(static_cast<std::uint8_t>(drawn[i].size));
    file.push_back(static_cast<std::uint8_t>(drawn[i].size));
    file.push_back(drawn[i].bpp == 4 ? 16 : 0);
    file.push_back(0);
    Put16(file, 1);
    Put16(file, drawn[i].bpp);
    Put32(file, static_cast<unsigned>(images[i].size()));
    Put32(file, offset);
    offset += static_cast<unsigned>(images[i].size());
  }
  for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return out ? 0 : 1;
}
