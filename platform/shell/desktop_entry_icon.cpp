#include "shell/detail/desktop_entry_icon.h"

#include <png.h>

#include <cstdio>
#include <map>

#include "resources/resources.h"

namespace fs = std::filesystem;

namespace lumatap::shell {
namespace {

bool write_png(const RgbaImage& image, const fs::path& file) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  fs::path temp = file;
  temp += ".new";
  FILE* f = std::fopen(temp.c_str(), "wbe");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info && setjmp(png_jmpbuf(png)) == 0;
  if (ok) {
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
      png_write_row(png, image.pixels.data() + static_cast<std::size_t>(y) * image.width * 4);
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  ok = std::fclose(f) == 0 && ok;
  if (ok) fs::rename(temp, file, ec);
  if (!ok || ec) fs::remove(temp, ec);
  return ok && !ec;
}

}  // namespace

bool write_icon_theme_images(const std::string& icon_file, int index, const fs::path& theme_dir,
                             const std::string& name) {
  // The mapping stays: the icon handle lives as long as its module.
  HMODULE module = LoadLibraryExA(icon_file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return false;
  HICON icon = nullptr;
  if (index >= 0) {
    auto groups = resource_names(module, RT_GROUP_ICON);
    if (static_cast<std::size_t>(index) >= groups.size()) return false;
    const ResourceName& group = groups[static_cast<std::size_t>(index)];
    icon = group.name.empty() ? LoadIconA(module, MAKEINTRESOURCEA(group.id)) : LoadIconA(module, group.name.c_str());
  } else if (index > -65536) {
    icon = LoadIconA(module, MAKEINTRESOURCEA(static_cast<WORD>(-index)));
  }
  const std::vector<IconImage>* images = icon ? icon_images(icon) : nullptr;
  if (!images) return false;
  // Per size, the image with the most colours.
  std::map<int, const IconImage*> best;
  for (const IconImage& image : *images) {
    if (image.width != image.height || image.width <= 0 || image.width > 1024) continue;
    const IconImage*& b = best[image.width];
    if (!b || image.bit_count > b->bit_count) b = &image;
  }
  bool wrote = false;
  for (const auto& [size, image] : best) {
    RgbaImage rgba;
    if (!decode_icon_image(image->bytes, rgba) || rgba.width != size || rgba.height != size) continue;
    std::string folder = std::to_string(size) + "x" + std::to_string(size);
    wrote |= write_png(rgba, theme_dir / folder / "apps" / (name + ".png"));
  }
  return wrote;
}

}  // namespace lumatap::shell
