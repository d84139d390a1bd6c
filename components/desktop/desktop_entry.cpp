#include "desktop_entry.h"

#include <algorithm>
#include <array>

namespace lumatap::desktop {
namespace {

std::vector<std::string> list_of(const KeyGroup& g, std::string_view key) {
  const std::string* v = g.find(key);
  return v ? split_list(*v) : std::vector<std::string>{};
}

std::string string_of(const KeyGroup& g, std::string_view key) {
  const std::string* v = g.find(key);
  return v ? unescape_value(*v) : std::string();
}

bool any_in(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return std::any_of(a.begin(), a.end(),
                     [&](const std::string& s) { return std::find(b.begin(), b.end(), s) != b.end(); });
}

}  // namespace

std::optional<DesktopEntry> parse_desktop_entry(std::string_view text, const Locale& locale) {
  auto file = parse_key_file(text);
  if (!file) return std::nullopt;
  const KeyGroup* g = file->find("Desktop Entry");
  if (!g || string_of(*g, "Type") != "Application") return std::nullopt;
  DesktopEntry e;
  auto name = localized_value(*g, "Name", locale);
  e.exec = string_of(*g, "Exec");
  if (!name || name->empty() || e.exec.empty()) return std::nullopt;
  e.name = std::move(*name);
  e.comment = localized_value(*g, "Comment", locale).value_or("");
  e.icon = localized_value(*g, "Icon", locale).value_or("");
  e.path = string_of(*g, "Path");
  e.try_exec = string_of(*g, "TryExec");
  e.categories = list_of(*g, "Categories");
  e.mime_types = list_of(*g, "MimeType");
  e.only_show_in = list_of(*g, "OnlyShowIn");
  e.not_show_in = list_of(*g, "NotShowIn");
  e.hidden = boolean_value(g->find("Hidden"));
  e.no_display = boolean_value(g->find("NoDisplay"));
  e.terminal = boolean_value(g->find("Terminal"));
  return e;
}

bool listed_in_menu(const DesktopEntry& e, const std::vector<std::string>& current_desktops) {
  if (e.hidden || e.no_display || e.terminal) return false;
  if (!e.only_show_in.empty() && !any_in(e.only_show_in, current_desktops)) return false;
  return !any_in(e.not_show_in, current_desktops);
}

std::string main_category(const std::vector<std::string>& categories) {
  static constexpr std::array<std::string_view, 11> kMain = {
      "AudioVideo", "Development", "Education", "Game",   "Graphics", "Network",
      "Office",     "Science",     "Settings",  "System", "Utility"};
  for (const std::string& c : categories)
    if (std::find(kMain.begin(), kMain.end(), c) != kMain.end()) return c;
  return "";
}

std::optional<std::string> directory_name(std::string_view text, const Locale& locale) {
  auto file = parse_key_file(text);
  if (!file) return std::nullopt;
  const KeyGroup* g = file->find("Desktop Entry");
  if (!g) return std::nullopt;
  auto name = localized_value(*g, "Name", locale);
  if (!name || name->empty()) return std::nullopt;
  return name;
}

}  // namespace lumatap::desktop
