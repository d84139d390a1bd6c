#include "gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <stdexcept>

namespace picgen {

namespace {

int append(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

void check(int status, const char* what) {
  if (status != GIF_OK) throw std::runtime_error(std::string("giflib: ") + what);
}

}  // namespace

std::vector<uint8_t> encode_gif(const IndexedFrames& picture) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, append, &error);
  if (!gif) throw std::runtime_error("giflib: cannot open encoder");

  GifColorType colours[256];
  for (int i = 0; i < 256; ++i)
    colours[i] = {picture.palette[i].r, picture.palette[i].g, picture.palette[i].b};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  const bool animated = picture.frames.size() > 1;
  const int background = picture.transparent_index >= 0 ? picture.transparent_index : 0;
  try {
    EGifSetGifVersion(gif, true);
    check(EGifPutScreenDesc(gif, picture.width, picture.height, 8, background, map), "screen");
    if (animated) {
      static const GifByteType kApp[] = "NETSCAPE2.0";
      static const GifByteType kLoopForever[] = {1, 0, 0};
      check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "loop");
      check(EGifPutExtensionBlock(gif, 11, kApp), "loop");
      check(EGifPutExtensionBlock(gif, 3, kLoopForever), "loop");
      check(EGifPutExtensionTrailer(gif), "loop");
    }
    std::vector<GifPixelType> row(picture.width);
    for (const std::vector<uint8_t>& frame : picture.frames) {
      if (animated || picture.transparent_index >= 0) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = animated ? DISPOSE_DO_NOT : DISPOSAL_UNSPECIFIED;
        gcb.UserInputFlag = false;
        gcb.DelayTime = 0;
        gcb.TransparentColor = picture.transparent_index;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext), "control");
      }
      check(EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, false, nullptr), "image");
      for (int y = 0; y < picture.height; ++y) {
        std::copy_n(frame.begin() + size_t(y) * picture.width, picture.width, row.begin());
        check(EGifPutLine(gif, row.data(), picture.width), "line");
      }
    }
  } catch (...) {
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    throw;
  }
  GifFreeMapObject(map);
  if (EGifCloseFile(gif, &error) != GIF_OK) throw std::runtime_error("giflib: cannot finish");
  return out;
}

}  // namespace picgen
