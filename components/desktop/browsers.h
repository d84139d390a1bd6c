// The bookmarks of the browsers the user has: Firefox-family profiles
// (profiles.ini, places.sqlite) and Chromium-family profiles (Bookmarks).
#pragma once
#include <vector>

#include "mirror_plan.h"
#include "xdg_dirs.h"

namespace lumatap::desktop {

// Profiles with bookmarks, each named after its browser, with the profile's
// name added where a browser has several.
std::vector<BrowserBookmarks> browser_bookmarks(const XdgDirs& dirs);

}  // namespace lumatap::desktop
