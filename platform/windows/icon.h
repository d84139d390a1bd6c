// Icons made by the layer itself (from decoded images), next to those that
// LoadIconA gives from resources; both kinds draw the same way.
#pragma once
#include <vector>

#include "base/types.h"
#include "resources/resources.h"

BOOL DestroyIcon(HICON icon);  // only icons made by create_icon are destroyed

namespace lumatap::win32 {

// Images in any sizes; the one nearest the wanted size is drawn.
HICON create_icon(std::vector<lumatap::RgbaImage> images);

}  // namespace lumatap::win32
