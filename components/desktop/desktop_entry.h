// One application's desktop entry, as the desktop's menu shows it.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "locale_name.h"

namespace lumatap::desktop {

struct DesktopEntry {
  std::string name;     // translated
  std::string comment;  // translated, may be empty
  std::string icon;
  std::string exec;  // unescaped, field codes still in it
  std::string path;  // working folder, may be empty
  std::string try_exec;
  std::vector<std::string> categories, mime_types, only_show_in, not_show_in;
  bool hidden = false, no_display = false, terminal = false;
};

// The [Desktop Entry] of an application (Type=Application with Name and
// Exec); nothing for any other text.
std::optional<DesktopEntry> parse_desktop_entry(std::string_view text, const Locale& locale);

// Whether the desktop's menu lists it: not Hidden, NoDisplay or Terminal,
// and shown in one of the current desktops (XDG_CURRENT_DESKTOP's names).
bool listed_in_menu(const DesktopEntry& entry, const std::vector<std::string>& current_desktops);

// The first of the entry's categories that is a main category of the menu
// (AudioVideo, Development, … Utility); empty when it has none.
std::string main_category(const std::vector<std::string>& categories);

// The translated name of a menu folder's directory entry (.directory file).
std::optional<std::string> directory_name(std::string_view text, const Locale& locale);

}  // namespace lumatap::desktop
