// Group icons: LoadIconA collects the images a group icon names, and the
// decoder turns one image into RGBA pixels for the window layer.
#include <png.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>

#include "base/errors.h"
#include "resources/detail/module.h"
#include "resources/resources.h"
#include "text/locale.h"

namespace lumatap {

namespace {

// The top byte is widened before the shift, since as an int a value of 0x80 or more would reach
// the sign bit.
std::uint32_t u32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t be32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// Bounds a decoded image to 1024 x 1024 x 4 bytes, 4 MiB.
constexpr int kMaxSide = 1024;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// What an HICON points to. The images hold their own bytes, so an icon outlives its module, and
// nothing changes it once LoadIconA has put it in the table.
struct Icon {
  std::vector<IconImage> images;
};

// Guards both tables below.
std::mutex icon_mutex;
// Shared icons live as long as the process; this table owns them.
std::map<const Icon*, std::unique_ptr<Icon>> live_icons;
// Finds the icon already made for a module and name, without owning it. Dropping an entry leaves
// the icon itself in live_icons.
std::map<std::tuple<const rsrc::Module*, rsrc::ResId>, Icon*> icon_cache;

bool png_bytes(std::span<const std::uint8_t> b) {
  return b.size() >= 8 && std::memcmp(b.data(), kPngSignature, 8) == 0;
}

// Width, height and bits from the image itself, which outrank the group entry.
void measure(IconImage& image) {
  const auto& b = image.bytes;
  // 24 bytes reach through the 8-byte signature, the first chunk's length and type, and the
  // big-endian width and height at 16 and 20.
  if (png_bytes(b) && b.size() >= 24) {
    image.width = static_cast<int>(be32(&b[16]));
    image.height = static_cast<int>(be32(&b[20]));
    image.bit_count = 32;
  } else if (b.size() >= 16 && u32(b.data()) >= 40) {
    image.width = static_cast<int>(u32(&b[4]));
    // The stored height counts the colour rows and the mask rows together, so 64 means an icon 32
    // high.
    image.height = static_cast<int>(u32(&b[8])) / 2;
    image.bit_count = u16(&b[14]);
  }
}

bool decode_png(std::span<const std::uint8_t> bytes, RgbaImage& out) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return false;
  // Only the header has been read so far, so an oversized image is refused before its pixels are
  // allocated.
  if (img.width == 0 || img.height == 0 || img.width > kMaxSide || img.height > kMaxSide) {
    png_image_free(&img);
    return false;
  }
  // Must come before PNG_IMAGE_SIZE, which works from the format.
  img.format = PNG_FORMAT_RGBA;
  out.width = static_cast<int>(img.width);
  out.height = static_cast<int>(img.height);
  out.pixels.assign(PNG_IMAGE_SIZE(img), 0);
  if (!png_image_finish_read(&img, nullptr, out.pixels.data(), 0, nullptr)) {
    png_image_free(&img);
    out = {};
    return false;
  }
  return true;
}

// The data runs as header, optional colour masks, palette, colour rows (XOR) and mask rows (AND).
// pos moves along it, and each part is checked against the bytes that remain before it is read.
bool decode_dib(std::span<const std::uint8_t> b, RgbaImage& out) {
  if (b.size() < 40) return false;
  const std::uint32_t header = u32(b.data());
  if (header < 40 || header > b.size()) return false;
  const std::int32_t w = static_cast<std::int32_t>(u32(&b[4]));
  const std::int32_t h2 = static_cast<std::int32_t>(u32(&b[8]));
  const int bpp = u16(&b[14]);
  const std::uint32_t compression = u32(&b[16]);
  const std::uint32_t used = u32(&b[32]);
  // At least 2, so that half of it is one row or more; negative heights are refused too.
  if (w <= 0 || w > kMaxSide || h2 < 2 || h2 > 2 * kMaxSide) return false;
  const int h = h2 / 2;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  std::size_t pos = header;
  if (compression == 3 && (bpp == 16 || bpp == 32) && header == 40) {
    pos += 12;  // colour masks; we read the standard layout
  } else if (compression != 0) {
    return false;
  }
  std::size_t colours = 0;
  // A count of 0 means the full palette, 16 colours at 4 bits.
  if (bpp <= 8) colours = used ? used : (1u << bpp);
  // pos may have passed the end after the 12 mask bytes, so it is tested before the subtraction.
  if (colours > 256 || pos > b.size() || (b.size() - pos) / 4 < colours) return false;
  const std::uint8_t* palette = b.data() + pos;
  pos += colours * 4;
  // Rows are padded to 4 bytes: 33 pixels at 1 bit give (33 + 31) / 32 = 2 words, 8 bytes.
  const std::size_t xor_stride = ((static_cast<std::size_t>(w) * bpp + 31) / 32) * 4;
  const std::size_t and_stride = ((static_cast<std::size_t>(w) + 31) / 32) * 4;
  if ((b.size() - pos) / xor_stride < static_cast<std::size_t>(h)) return false;
  const std::uint8_t* xor_bits = b.data() + pos;
  pos += xor_stride * h;
  // 32-bit images sometimes come without their AND mask.
  const bool has_mask = (b.size() - pos) / and_stride >= static_cast<std::size_t>(h);
  if (!has_mask && bpp != 32) return false;
  const std::uint8_t* and_bits = has_mask ? b.data() + pos : nullptr;

  out.width = w;
  out.height = h;
  out.pixels.assign(static_cast<std::size_t>(w) * h * 4, 0);
  bool any_alpha = false;
  for (int y = 0; y < h; ++y) {
    // Rows are stored bottom first, so output row 0 comes from stored row h - 1.
    const std::uint8_t* row = xor_bits + static_cast<std::size_t>(h - 1 - y) * xor_stride;
    std::uint8_t* dst = &out.pixels[static_cast<std::size_t>(y) * w * 4];
    for (int x = 0; x < w; ++x, dst += 4) {
      std::uint8_t r = 0, g = 0, bl = 0, a = 0;
      if (bpp <= 8) {
        const int bit = x * bpp;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 starts at bit 8 and shifts
        // byte 1 by 4, and x = 3 starts at bit 12 and shifts it by 0.
        const unsigned index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        // The palette may be shorter than the index range; an index beyond it stays black.
        if (index < colours) bl = palette[index * 4], g = palette[index * 4 + 1], r = palette[index * 4 + 2];
      } else if (bpp == 16) {
        const unsigned v = u16(row + x * 2);
        // Scales 5 bits to 8, so 31 becomes 255 and 16 becomes 131.
        r = static_cast<std::uint8_t>(((v >> 10) & 31) * 255 / 31);
        g = static_cast<std::uint8_t>(((v >> 5) & 31) * 255 / 31);
        bl = static_cast<std::uint8_t>((v & 31) * 255 / 31);
      } else {
        const std::uint8_t* p = row + x * (bpp / 8);
        bl = p[0], g = p[1], r = p[2];
        if (bpp == 32) a = p[3];
      }
      // Collected over the whole image: a 32-bit image whose alpha is 0 throughout is treated as
      // having none.
      any_alpha = any_alpha || a != 0;
      dst[0] = r, dst[1] = g, dst[2] = bl, dst[3] = a;
    }
  }
  // Without an alpha channel of its own, the AND mask says what is transparent.
  if (!(bpp == 32 && any_alpha)) {
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* mask =
          and_bits ? and_bits + static_cast<std::size_t>(h - 1 - y) * and_stride : nullptr;
      for (int x = 0; x < w; ++x) {
        // One bit per pixel, highest first: x = 10 is byte 1 shifted by 5. Without a mask every
        // pixel becomes opaque.
        const bool transparent = mask && ((mask[x / 8] >> (7 - x % 8)) & 1);
        out.pixels[(static_cast<std::size_t>(y) * w + x) * 4 + 3] = transparent ? 0 : 255;
      }
    }
  }
  return true;
}

}  // namespace

bool IconImage::is_png() const { return png_bytes(bytes); }

bool decode_icon_image(std::span<const std::uint8_t> bytes, RgbaImage& out) {
  out = {};
  bool ok = png_bytes(bytes) ? decode_png(bytes, out) : decode_dib(bytes, out);
  if (!ok) out = {};
  return ok;
}

// The handle is only looked up as a key until it is known to be live. Icons are never removed from
// the table, so the result may be used after the lock is gone.
const std::vector<IconImage>* icon_images(HICON icon) {
  auto* i = reinterpret_cast<const Icon*>(icon);
  std::lock_guard lock(icon_mutex);
  return live_icons.count(i) ? &i->images : nullptr;
}

// Takes the narrowest image at least size wide, or the widest if none is, and then the one with
// more bits. From widths 16, 48 and 256, size 32 picks 48 and size 512 picks 256.
const IconImage* best_icon_image(HICON icon, int size) {
  auto* images = icon_images(icon);
  if (!images || images->empty()) return nullptr;
  const IconImage* best = nullptr;
  auto better = [size](const IconImage& a, const IconImage& b) {
    const bool a_fits = a.width >= size, b_fits = b.width >= size;
    if (a_fits != b_fits) return a_fits;
    if (a.width != b.width) return a_fits ? a.width < b.width : a.width > b.width;
    return a.bit_count > b.bit_count;
  };
  for (const auto& image : *images)
    if (!best || better(image, *best)) best = &image;
  return best;
}

namespace rsrc {

// FreeLibrary calls this with the registry lock held, before it deletes the module. Only the cache
// entries go.
void forget_icons(const Module* module) {
  std::lock_guard lock(icon_mutex);
  for (auto it = icon_cache.begin(); it != icon_cache.end();)
    it = std::get<0>(it->first) == module ? icon_cache.erase(it) : std::next(it);
}

}  // namespace rsrc

}  // namespace lumatap

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  using namespace lumatap::rsrc;
  if (!instance) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);  // no stock icons
    return nullptr;
  }
  // Done before icon_mutex is taken, because module_of takes the registry lock and FreeLibrary
  // takes the two in that order.
  const Module* m = module_of(instance);
  ResId id;
  if (!m || !res_id_from_arg(name, id)) return nullptr;
  {
    std::lock_guard lock(lumatap::icon_mutex);
    auto it = lumatap::icon_cache.find({m, id});
    if (it != lumatap::icon_cache.end()) return reinterpret_cast<HICON>(it->second);
  }
  const LANGID user = GetUserDefaultUILanguage();
  const Entry* group = m->table.find(ResId::of_id(14), id, 0, user);
  if (!group) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const auto g = group->data;
  if (g.size() < 6 || lumatap::u16(&g[2]) != 1) {
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  const std::size_t count = lumatap::u16(&g[4]);
  // A 6-byte header is followed by 14 bytes per image, so 34 bytes have room for (34 - 6) / 14 =
  // 2. Dividing checks the count without reading past the end.
  if ((g.size() - 6) / 14 < count) {
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  auto icon = std::make_unique<lumatap::Icon>();
  // Each image is copied once: a group may name one image many times, and a
  // copy for each would let a small module ask for gigabytes.
  std::set<const Entry*> taken;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* e = &g[6 + i * 14];
    // An image in the group's own language, else by the usual choice.
    const ResId image_id = ResId::of_id(lumatap::u16(e + 12));
    const Entry* image = m->table.find(ResId::of_id(3), image_id, group->language, 0);
    if (!image) image = m->table.find(ResId::of_id(3), image_id, 0, user);
    // An image that is missing or already taken is skipped, so a group still loads if at least one
    // image is found.
    if (!image || !taken.insert(image).second) continue;
    lumatap::IconImage out;
    // The size fields are one byte each, and 0 stands for 256.
    out.width = e[0] ? e[0] : 256;
    out.height = e[1] ? e[1] : 256;
    out.bit_count = lumatap::u16(e + 6);
    out.bytes.assign(image->data.begin(), image->data.end());
    lumatap::measure(out);
    icon->images.push_back(std::move(out));
  }
  if (icon->images.empty()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard lock(lumatap::icon_mutex);
  // The lock was free while the icon was built, so another thread may have stored one first. That
  // one is then returned and this copy is dropped.
  auto [it, added] = lumatap::icon_cache.try_emplace({m, id}, icon.get());
  // std::move only makes a reference here, so icon.get() still yields the pointer whichever
  // argument is evaluated first.
  if (added) lumatap::live_icons.emplace(icon.get(), std::move(icon));
  return reinterpret_cast<HICON>(it->second);
}
