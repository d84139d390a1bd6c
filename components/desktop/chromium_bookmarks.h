// The Bookmarks file of a Chromium-family profile (JSON): its roots
// (bookmark bar, other, mobile) as folders named as the file names them,
// holding "url" and "folder" nodes. Empty roots are left out.
#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "bookmark.h"

namespace lumatap::desktop {

// Nothing when the text is not a bookmarks file.
std::optional<std::vector<Bookmark>> parse_chromium_bookmarks(std::string_view json);

}  // namespace lumatap::desktop
