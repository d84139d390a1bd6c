// What the installation's Programs and Favorites folders should hold to
// mirror the desktop: file paths relative to a special folder, with bytes.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "applications.h"
#include "bookmark.h"

namespace lumatap::desktop {

enum class Root { programs, common_programs, favorites };

struct PlannedFile {
  Root root;
  std::string path;  // relative, '/'-separated, UTF-8
  std::string bytes;
};

// A title as a file name the platform accepts: no control characters or
// \ / : * ? " < > |, no blanks or dots at the end, at most kMaxNameBytes
// (cut on a character boundary); `fallback` when nothing is left.
inline constexpr std::size_t kMaxNameBytes = 120;
std::string file_name_of(std::string_view title, std::string_view fallback);

// The menu folder of a main category ("Utility" → the desktop's name for
// it), in the session's language when the desktop has a translation.
using CategoryNames = std::map<std::string, std::string>;
CategoryNames category_names(const XdgDirs& dirs, const Locale& locale);

// One shortcut per application: the user's own entries in the user's
// Programs, the system's in the shared Programs, each in its category's
// folder ("Other" without one); the i-th file is the i-th application's.
std::vector<PlannedFile> plan_programs(const std::vector<Application>& apps, const CategoryNames& names);
// The shortcut's bytes: target the program, arguments, working folder,
// description and icon of the entry.
std::string shortcut_bytes(const Application& app);

struct BrowserBookmarks {
  std::string folder;  // "Firefox", "Chromium (Profile 1)"
  std::vector<Bookmark> roots;
};

// Internet shortcuts in the user's Favorites, one folder per browser profile,
// its folders as the browser has them. Only web addresses (http, https,
// ftp, mailto) are kept; a name taken twice in a folder gets " (2)" …
std::vector<PlannedFile> plan_favorites(const std::vector<BrowserBookmarks>& browsers);
// [InternetShortcut] with the address, bytes past ASCII percent-encoded.
std::string url_file_bytes(std::string_view url);

}  // namespace lumatap::desktop
