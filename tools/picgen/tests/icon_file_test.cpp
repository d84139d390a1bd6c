// The icon file layout the resource compiler and the shell read: directory
// entries, bitmap headers, bottom-up rows and the AND mask.
#include "icon_file.h"

#include <gtest/gtest.h>

namespace {

unsigned u16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
unsigned u32(const std::vector<uint8_t>& b, size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }

picgen::IconImage indexed(int size, int bpp) {
  picgen::IconImage img{size, bpp, std::vector<picgen::Rgb>(size_t(1) << bpp), {}, {}, {}, false};
  img.palette[1] = {0x11, 0x22, 0x33};
  img.index.assign(size_t(size) * size, 0);
  img.clear.assign(size_t(size) * size, false);
  img.index[1] = 1;     // top row, second pixel
  img.clear[0] = true;  // top left
  return img;
}

picgen::IconImage coloured(int size, int bpp, bool png) {
  picgen::IconImage img{size, bpp, {}, {}, std::vector<picgen::Rgba>(size_t(size) * size), {}, png};
  img.clear.assign(size_t(size) * size, false);
  img.colour[0] = {1, 2, 3, 4};
  return img;
}

TEST(IconFile, DirectoryNamesEveryImageInOrder) {
  const std::vector<picgen::IconImage> images = {indexed(16, 4), indexed(32, 8), coloured(48, 24, false),
                                                 coloured(256, 32, false), coloured(64, 32, true)};
  const std::vector<uint8_t> file = picgen::encode_ico(images);
  ASSERT_EQ(u16(file, 0), 0u);
  ASSERT_EQ(u16(file, 2), 1u);
  ASSERT_EQ(u16(file, 4), images.size());
  struct Want {
    int width_byte, colours, bpp;
  };
  const Want want[] = {{16, 16, 4}, {32, 0, 8}, {48, 0, 24}, {0, 0, 32}, {64, 0, 32}};
  size_t next = 6 + 16 * images.size();
  for (size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE(i);
    const size_t e = 6 + 16 * i;
    EXPECT_EQ(file[e], want[i].width_byte);
    EXPECT_EQ(file[e + 1], want[i].width_byte);
    EXPECT_EQ(file[e + 2], want[i].colours);
    EXPECT_EQ(u16(file, e + 4), 1u);
    EXPECT_EQ(u16(file, e + 6), unsigned(want[i].bpp));
    EXPECT_EQ(u32(file, e + 12), next);  // images follow each other without gaps
    next += u32(file, e + 8);
    const size_t at = u32(file, e + 12);
    if (images[i].png) {
      EXPECT_EQ(file[at + 1], 'P');
    } else {
      const int n = images[i].size;
      EXPECT_EQ(u32(file, at), 40u);
      EXPECT_EQ(u32(file, at + 4), unsigned(n));
      EXPECT_EQ(u32(file, at + 8), unsigned(2 * n));  // colour bits and mask
      const size_t palette = images[i].bpp <= 8 ? 4u << images[i].bpp : 0;
      EXPECT_EQ(40 + palette + u32(file, at + 20), u32(file, e + 8));
    }
  }
  EXPECT_EQ(next, file.size());
}

TEST(IconFile, RowsRunBottomUpWithTheMaskAfterThem) {
  const std::vector<uint8_t> file = picgen::encode_ico({indexed(16, 4)});
  const size_t dib = u32(file, 6 + 12);
  const size_t palette = dib + 40, bits = palette + 16 * 4, mask = bits + 16 * 8;
  EXPECT_EQ(file[palette + 4], 0x33);  // blue, green, red, 0
  EXPECT_EQ(file[palette + 6], 0x11);
  EXPECT_EQ(file[bits + 15 * 8], 0x01);  // the top row comes last, high nibble first
  EXPECT_EQ(file[bits], 0x00);
  EXPECT_EQ(file[mask + 15 * 4], 0x80);  // rows of four bytes, leftmost pixel in the high bit
  EXPECT_EQ(file[mask], 0x00);

  const std::vector<uint8_t> rgba = picgen::encode_ico({coloured(2, 32, false)});
  const size_t top_left = u32(rgba, 6 + 12) + 40 + 2 * 4;
  EXPECT_EQ((std::vector<uint8_t>(rgba.begin() + top_left, rgba.begin() + top_left + 4)),
            (std::vector<uint8_t>{3, 2, 1, 4}));
}

}  // namespace
