// The desktop's folders as the session's environment names them, with the
// base-directory defaults for what is unset or empty.
#pragma once
#include <string>
#include <vector>

namespace lumatap::desktop {

struct XdgDirs {
  std::string home;
  std::string config_home;               // $XDG_CONFIG_HOME or ~/.config
  std::vector<std::string> config_dirs;  // $XDG_CONFIG_DIRS or /etc/xdg
  std::string data_home;                 // $XDG_DATA_HOME or ~/.local/share
  std::vector<std::string> data_dirs;    // $XDG_DATA_DIRS or /usr/local/share:/usr/share
};

XdgDirs xdg_dirs_from_env();

// $XDG_CURRENT_DESKTOP's names ("GNOME", "ubuntu:GNOME" …).
std::vector<std::string> current_desktops_from_env();

// The mimeapps.list files in order of precedence, the desktop-specific
// (gnome-mimeapps.list) before the common one in each folder.
std::vector<std::string> mimeapps_files(const XdgDirs& dirs, const std::vector<std::string>& desktops);

}  // namespace lumatap::desktop
