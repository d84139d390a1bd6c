#include "decoded_pictures.h"

#include <gif_lib.h>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace picgen::test {

namespace {

std::vector<uint32_t> render(const DecodedGif& gif, size_t k, uint32_t background, std::vector<bool>* clear) {
  const size_t n = size_t(gif.width) * gif.height;
  std::vector<uint32_t> canvas(n, background);
  std::vector<bool> empty(n, true);
  for (size_t f = 0; f <= k && f < gif.frames.size(); ++f) {
    const GifFrame& fr = gif.frames[f];
    std::vector<uint32_t> saved = canvas;
    std::vector<bool> saved_empty = empty;
    for (int y = 0; y < fr.height; ++y)
      for (int x = 0; x < fr.width; ++x) {
        int cx = fr.left + x, cy = fr.top + y;
        if (cx >= gif.width || cy >= gif.height) continue;
        uint8_t idx = fr.indices[size_t(y) * fr.width + x];
        if (idx == fr.transparent || idx >= gif.palette.size()) continue;
        canvas[size_t(cy) * gif.width + cx] = gif.palette[idx];
        empty[size_t(cy) * gif.width + cx] = false;
      }
    if (f == k) break;
    if (fr.disposal == DISPOSE_BACKGROUND) {
      for (int y = 0; y < fr.height; ++y)
        for (int x = 0; x < fr.width; ++x) {
          size_t i = size_t(fr.top + y) * gif.width + fr.left + x;
          if (i < n) canvas[i] = background, empty[i] = true;
        }
    } else if (fr.disposal == DISPOSE_PREVIOUS) {
      canvas = saved;
      empty = saved_empty;
    }
  }
  if (clear) *clear = empty;
  return canvas;
}

}  // namespace

std::vector<uint32_t> DecodedGif::composite(size_t k, uint32_t background) const {
  return render(*this, k, background, nullptr);
}

std::vector<bool> DecodedGif::see_through(size_t k) const {
  std::vector<bool> empty;
  render(*this, k, 0, &empty);
  return empty;
}

std::optional<DecodedGif> decode_gif(const std::string& path, std::string* error) {
  DecodedGif out;
  {
    std::ifstream in(path, std::ios::binary);
    char sig[6] = {};
    in.read(sig, 6);
    out.signature.assign(sig, size_t(in.gcount()));
  }
  int err = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
  if (!gif) {
    if (error) *error = GifErrorString(err) ? GifErrorString(err) : "open failed";
    return std::nullopt;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    if (error) *error = GifErrorString(gif->Error) ? GifErrorString(gif->Error) : "decode failed";
    DGifCloseFile(gif, &err);
    return std::nullopt;
  }
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  if (gif->SColorMap) {
    out.palette_size = gif->SColorMap->ColorCount;
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
      const GifColorType& c = gif->SColorMap->Colors[i];
      out.palette.push_back(uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue);
    }
  }
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& img = gif->SavedImages[i];
    GifFrame fr;
    fr.left = img.ImageDesc.Left;
    fr.top = img.ImageDesc.Top;
    fr.width = img.ImageDesc.Width;
    fr.height = img.ImageDesc.Height;
    fr.local_palette = img.ImageDesc.ColorMap != nullptr;
    fr.indices.assign(img.RasterBits, img.RasterBits + size_t(fr.width) * fr.height);
    for (int e = 0; e < img.ExtensionBlockCount; ++e) {
      const ExtensionBlock& b = img.ExtensionBlocks[e];
      if (b.Function == GRAPHICS_EXT_FUNC_CODE && b.ByteCount == 4) {
        GraphicsControlBlock gcb;
        DGifExtensionToGCB(size_t(b.ByteCount), b.Bytes, &gcb);
        fr.has_control = true;
        fr.disposal = gcb.DisposalMode;
        fr.delay = gcb.DelayTime;
        fr.transparent = gcb.TransparentColor;
      } else if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                 std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < img.ExtensionBlockCount) {
        const ExtensionBlock& sub = img.ExtensionBlocks[e + 1];
        if (sub.Function == CONTINUE_EXT_FUNC_CODE && sub.ByteCount == 3 && sub.Bytes[0] == 1) {
          out.has_loop = true;
          out.loop_count = sub.Bytes[1] | sub.Bytes[2] << 8;
        }
      }
    }
    out.frames.push_back(std::move(fr));
  }
  DGifCloseFile(gif, &err);
  return out;
}

std::optional<DecodedJpeg> decode_jpeg(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  DecodedJpeg out;
  if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK) {
    out.components = cinfo.num_components;
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out.width = int(cinfo.output_width);
    out.height = int(cinfo.output_height);
    out.rgb.resize(size_t(out.width) * out.height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = out.rgb.data() + size_t(cinfo.output_scanline) * out.width * 3;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
  }
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
  if (out.width == 0) return std::nullopt;
  return out;
}

std::string build_dir() {
  const char* dir = std::getenv("LUMATAP_BINARY_DIR");
  return dir && *dir ? dir : PICGEN_BINARY_DIR;
}

std::string source_dir() {
  const char* dir = std::getenv("LUMATAP_SOURCE_DIR");
  return dir && *dir ? dir : PICGEN_SOURCE_DIR;
}

std::string pictures_dir() { return build_dir() + "/pages/pictures"; }

}  // namespace picgen::test
