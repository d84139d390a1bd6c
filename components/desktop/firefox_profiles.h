// Firefox-family profiles.ini: the [ProfileN] sections' names and folders
// (relative to the file's folder when IsRelative=1).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace lumatap::desktop {

struct FirefoxProfile {
  std::string name;
  std::string path;  // absolute
  bool operator==(const FirefoxProfile&) const = default;
};

// In file order; sections without a Path are skipped.
std::vector<FirefoxProfile> parse_profiles_ini(std::string_view text, const std::string& ini_folder);

}  // namespace lumatap::desktop
