#include "icon_file.h"

#include <png.h>

#include <stdexcept>

namespace picgen {

namespace {

void put16(std::vector<uint8_t>& out, unsigned v) {
  out.push_back(uint8_t(v & 0xFF));
  out.push_back(uint8_t((v >> 8) & 0xFF));
}

void put32(std::vector<uint8_t>& out, unsigned v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// BITMAPINFOHEADER (twice the height: colour bits, then mask), palette,
// colour rows and mask rows, both bottom-up and padded to four bytes.
std::vector<uint8_t> encode_dib(const IconImage& image) {
  const int n = image.size;
  const int xor_stride = (n * image.bpp + 31) / 32 * 4;
  const int and_stride = (n + 31) / 32 * 4;
  std::vector<uint8_t> out;
  put32(out, 40);
  put32(out, unsigned(n));
  put32(out, unsigned(n * 2));
  put16(out, 1);
  put16(out, unsigned(image.bpp));
  put32(out, 0);  // BI_RGB
  put32(out, unsigned((xor_stride + and_stride) * n));
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);  // every colour of the palette
  put32(out, 0);
  if (image.bpp <= 8) {
    if (image.palette.size() != size_t(1) << image.bpp) throw std::invalid_argument("icon palette size");
    for (const Rgb& c : image.palette) {
      out.push_back(c.b);
      out.push_back(c.g);
      out.push_back(c.r);
      out.push_back(0);
    }
  }
  for (int y = n - 1; y >= 0; --y) {
    std::vector<uint8_t> row(static_cast<size_t>(xor_stride));
    for (int x = 0; x < n; ++x) {
      const size_t at = size_t(y) * n + x;
      switch (image.bpp) {
        case 4:
          row[x / 2] |= uint8_t(x % 2 ? image.index[at] : image.index[at] << 4);
          break;
        case 8:
          row[x] = image.index[at];
          break;
        default: {
          const Rgba& c = image.colour[at];
          uint8_t* p = &row[size_t(x) * (image.bpp / 8)];
          p[0] = c.b;
          p[1] = c.g;
          p[2] = c.r;
          if (image.bpp == 32) p[3] = c.a;
        }
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  for (int y = n - 1; y >= 0; --y) {
    std::vector<uint8_t> row(static_cast<size_t>(and_stride));
    for (int x = 0; x < n; ++x)
      if (image.clear[size_t(y) * n + x]) row[x / 8] |= uint8_t(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

void append_png_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

}  // namespace

std::vector<uint8_t> encode_png(int width, int height, const std::vector<Rgba>& pixels) {
  static_assert(sizeof(Rgba) == 4, "rows are written straight from the pixel vector");
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info && setjmp(png_jmpbuf(png)) == 0;
  if (ok) {
    png_set_write_fn(png, &out, append_png_bytes, nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
      png_write_row(png, reinterpret_cast<png_const_bytep>(&pixels[size_t(y) * width]));
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  if (!ok) throw std::runtime_error("libpng failed");
  return out;
}

std::vector<uint8_t> encode_ico(const std::vector<IconImage>& images) {
  std::vector<std::vector<uint8_t>> data;
  for (const IconImage& image : images)
    data.push_back(image.png ? encode_png(image.size, image.size, image.colour) : encode_dib(image));
  std::vector<uint8_t> out;
  put16(out, 0);
  put16(out, 1);  // icons, not cursors
  put16(out, unsigned(images.size()));
  unsigned offset = 6 + 16 * unsigned(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    const IconImage& image = images[i];
    out.push_back(uint8_t(image.size & 0xFF));  // 256 is written as 0
    out.push_back(uint8_t(image.size & 0xFF));
    out.push_back(image.bpp == 4 ? 16 : 0);
    out.push_back(0);
    put16(out, 1);
    put16(out, unsigned(image.bpp));
    put32(out, unsigned(data[i].size()));
    put32(out, offset);
    offset += unsigned(data[i].size());
  }
  for (const auto& bytes : data) out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

}  // namespace picgen
