#include "draw.h"

#include <cmath>

namespace picgen {

double glow_intensity(int frame) {
  return 0.25 + 0.75 * (0.5 - 0.5 * std::cos(2 * M_PI * frame / kGlowFrames));
}

Rgb matte_for(const PictureInfo& info) {
  switch (info.family) {
    case Family::DesktopKey:
    case Family::DesktopLogo:
      return kDesktopPanel;
    default:
      return kPortablePanel;
  }
}

std::vector<Image> draw_frames(const PictureInfo& info, State state) {
  auto one = [&](double glow) {
    switch (info.family) {
      case Family::DesktopKey:
        return draw_desktop_key(info, state, glow);
      case Family::PortableOval:
      case Family::FunctionKey:
        return draw_portable_key(info, state, glow);
      case Family::DesktopLogo:
        return draw_logo(info.width, info.height);
      default:
        return draw_backdrop(info);
    }
  };
  std::vector<Image> frames;
  if (state == State::Selected)
    for (int k = 0; k < kGlowFrames; ++k) frames.push_back(one(glow_intensity(k)));
  else
    frames.push_back(one(0.0));
  return frames;
}

}  // namespace picgen
