#include "xdg_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

namespace lumatap::desktop {
namespace {

std::vector<std::string> split_paths(const std::string& s) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from <= s.size()) {
    std::size_t to = s.find(':', from);
    if (to == std::string::npos) to = s.size();
    // Relative entries are invalid and ignored, as the base-directory rules say.
    if (to > from && s[from] == '/') out.push_back(s.substr(from, to - from));
    from = to + 1;
  }
  return out;
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string absolute_or(const std::string& value, const std::string& fallback) {
  return !value.empty() && value.front() == '/' ? value : fallback;
}

}  // namespace

XdgDirs xdg_dirs_from_env() {
  XdgDirs d;
  d.home = env("HOME");
  if (d.home.empty())
    if (const passwd* pw = ::getpwuid(::getuid())) d.home = pw->pw_dir;
  d.config_home = absolute_or(env("XDG_CONFIG_HOME"), d.home + "/.config");
  d.data_home = absolute_or(env("XDG_DATA_HOME"), d.home + "/.local/share");
  d.config_dirs = split_paths(env("XDG_CONFIG_DIRS"));
  if (d.config_dirs.empty()) d.config_dirs = {"/etc/xdg"};
  d.data_dirs = split_paths(env("XDG_DATA_DIRS"));
  if (d.data_dirs.empty()) d.data_dirs = {"/usr/local/share", "/usr/share"};
  return d;
}

std::vector<std::string> current_desktops_from_env() {
  std::vector<std::string> out;
  std::string v = env("XDG_CURRENT_DESKTOP");
  std::size_t from = 0;
  while (from < v.size()) {
    std::size_t to = v.find(':', from);
    if (to == std::string::npos) to = v.size();
    if (to > from) out.push_back(v.substr(from, to - from));
    from = to + 1;
  }
  return out;
}

std::vector<std::string> mimeapps_files(const XdgDirs& dirs, const std::vector<std::string>& desktops) {
  std::vector<std::string> folders{dirs.config_home};
  folders.insert(folders.end(), dirs.config_dirs.begin(), dirs.config_dirs.end());
  folders.push_back(dirs.data_home + "/applications");
  for (const std::string& d : dirs.data_dirs) folders.push_back(d + "/applications");
  std::vector<std::string> out;
  for (const std::string& f : folders) {
    for (const std::string& desktop : desktops) {
      std::string lower;
      for (char c : desktop) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      out.push_back(f + "/" + lower + "-mimeapps.list");
    }
    out.push_back(f + "/mimeapps.list");
  }
  return out;
}

}  // namespace lumatap::desktop
