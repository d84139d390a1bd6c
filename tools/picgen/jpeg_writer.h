// Baseline JPEG encoding through libjpeg.
#pragma once
#include <cstdint>
#include <vector>

#include "image.h"

namespace picgen {

std::vector<uint8_t> encode_jpeg(int width, int height, const std::vector<Rgb>& pixels, int quality);

}  // namespace picgen
