// The desktop's installed applications: the desktop entries of
// $XDG_DATA_HOME/applications and each $XDG_DATA_DIRS/applications (sub-
// folders included, their names joined with '-' into the entry's ID), the
// first of each ID in that order holding, as the menu lists them.
#pragma once
#include <string>
#include <vector>

#include "desktop_entry.h"
#include "xdg_dirs.h"

namespace lumatap::desktop {

inline constexpr std::size_t kMaxDesktopEntryBytes = 256 * 1024;
inline constexpr std::size_t kMaxApplications = 2000;

struct Application {
  std::string id;          // "org.gnome.TextEditor.desktop"
  std::string location;    // the desktop file
  bool users_own = false;  // from $XDG_DATA_HOME
  DesktopEntry entry;
  std::string program;                 // absolute path of the Exec line's program
  std::vector<std::string> arguments;  // the rest of the Exec line, field codes handled
  std::string icon_file;               // the Icon's picture file; empty when none is found
};

// Sorted by ID. Entries whose program (or TryExec) cannot be found are left out.
std::vector<Application> installed_applications(const XdgDirs& dirs, const Locale& locale,
                                                const std::vector<std::string>& current_desktops);

// An Icon value's picture: an absolute path as it is, a name in the hicolor
// theme's application icons (48 px first, then scalable, larger, smaller) or
// in /usr/share/pixmaps. Empty when there is none.
std::string icon_file(const std::string& icon, const XdgDirs& dirs);

// A program name looked up along $PATH; an absolute name as it is. Empty
// when there is no such executable file.
std::string find_program(const std::string& name);

}  // namespace lumatap::desktop
