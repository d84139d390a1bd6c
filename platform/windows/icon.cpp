// Icons as GdkPixbufs, from the layer's own icons or from resource icons.
#include "windows/icon.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "windows/detail/window_realisation.h"

namespace {

// The object behind a handle from create_icon; its address is the HICON value.
struct LayerIcon {
  std::vector<lumatap::RgbaImage> images;
};

std::mutex icons_mutex;
// The map is allocated on first use and never freed, so it stays usable during static destruction.
// Callers hold icons_mutex.
std::unordered_map<HICON, std::unique_ptr<LayerIcon>>& icons() {
  static auto* m = new std::unordered_map<HICON, std::unique_ptr<LayerIcon>>;
  return *m;
}

// The smallest image at least `size` wide, else the largest.
const lumatap::RgbaImage* pick(const std::vector<lumatap::RgbaImage>& images, int size) {
  const lumatap::RgbaImage* best = nullptr;
  for (const auto& i : images) {
    if (i.width <= 0 || i.height <= 0) continue;
    if (!best) {
      best = &i;
      continue;
    }
    // With widths 16, 32 and 48, a size of 24 picks 32, and a size of 64 picks 48 because nothing
    // fits.
    bool fits = i.width >= size, best_fits = best->width >= size;
    if ((fits && (!best_fits || i.width < best->width)) || (!fits && !best_fits && i.width > best->width))
      best = &i;
  }
  return best;
}

// Returns a new reference that the caller must release, or null when the pixels are fewer than
// width x height x 4 bytes. The result is size x size, so an image that is not square is
// stretched.
GdkPixbuf* to_pixbuf(const lumatap::RgbaImage& image, int size) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4)
    return nullptr;
  GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height);
  if (!p) return nullptr;
  int stride = gdk_pixbuf_get_rowstride(p);
  guchar* dst = gdk_pixbuf_get_pixels(p);
  // Copied row by row because a pixbuf row may be padded beyond width x 4 bytes.
  for (int y = 0; y < image.height; ++y)
    std::memcpy(dst + y * stride, image.pixels.data() + static_cast<size_t>(y) * image.width * 4,
                image.width * 4);
  if (image.width == size && image.height == size) return p;
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(p, size, size, GDK_INTERP_BILINEAR);
  g_object_unref(p);
  return scaled;
}

}  // namespace

namespace lumatap::win32 {

HICON create_icon(std::vector<lumatap::RgbaImage> images) {
  auto icon = std::make_unique<LayerIcon>();
  icon->images = std::move(images);
  HICON h = reinterpret_cast<HICON>(icon.get());
  std::lock_guard lock(icons_mutex);
  icons()[h] = std::move(icon);
  return h;
}

}  // namespace lumatap::win32

// Handles that are not in the map, such as resource icons, are left alone and give FALSE.
BOOL DestroyIcon(HICON icon) {
  std::lock_guard lock(icons_mutex);
  return icons().erase(icon) ? TRUE : FALSE;
}

namespace lumatap::win32::detail {

GdkPixbuf* pixbuf_for_icon(HICON icon, int size) {
  if (!icon) return nullptr;
  {
    // The lock is held through the conversion because the picked image lives inside the map entry,
    // which DestroyIcon could free from another thread.
    std::lock_guard lock(icons_mutex);
    auto it = icons().find(icon);
    if (it != icons().end()) {
      const lumatap::RgbaImage* image = pick(it->second->images, size);
      return image ? to_pixbuf(*image, size) : nullptr;
    }
  }
  // Handles not in the map are taken as resource icons, whose image bytes are decoded on each
  // call.
  const lumatap::IconImage* image = lumatap::best_icon_image(icon, size);
  lumatap::RgbaImage rgba;
  if (!image || !lumatap::decode_icon_image(image->bytes, rgba)) return nullptr;
  return to_pixbuf(rgba, size);
}

}  // namespace lumatap::win32::detail
