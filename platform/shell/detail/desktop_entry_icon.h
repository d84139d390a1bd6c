// A module's icon in the desktop's icon theme: one PNG per square size.
#pragma once
#include <filesystem>
#include <string>

namespace lumatap::shell {

// The icon of the file (a DOS or Unix path) at index as a shortcut counts it
// (n >= 0: the n-th group icon; n < 0: the group icon of id -n), written as
// <theme_dir>/<N>x<N>/apps/<name>.png for each square image it has. False
// when the file has no such icon or nothing could be written.
bool write_icon_theme_images(const std::string& icon_file, int index, const std::filesystem::path& theme_dir,
                             const std::string& name);

}  // namespace lumatap::shell
