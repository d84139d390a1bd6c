#include "firefox_profiles.h"

#include "key_file.h"

namespace lumatap::desktop {

std::vector<FirefoxProfile> parse_profiles_ini(std::string_view text, const std::string& ini_folder) {
  std::vector<FirefoxProfile> out;
  auto file = parse_key_file(text);
  if (!file) return out;
  for (const KeyGroup& g : file->groups) {
    if (g.name.rfind("Profile", 0) != 0) continue;
    const std::string* path = g.find("Path");
    if (!path || path->empty() || path->find('\0') != std::string::npos) continue;
    const std::string* name = g.find("Name");
    FirefoxProfile p;
    p.name = name ? *name : g.name;
    bool relative = boolean_value(g.find("IsRelative")) || path->front() != '/';
    p.path = relative ? ini_folder + "/" + *path : *path;
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace lumatap::desktop
