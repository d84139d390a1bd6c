// Bookmarks of a Firefox-family profile's places.sqlite, read without
// touching the browser's files: when a write-ahead log is there (the browser
// runs, or ended without tidying up), the database and its log are copied to
// a private temporary folder and the copy is read; otherwise the file is
// opened read-only and immutable. The roots (menu, toolbar, other, mobile)
// become folders; tags and separators are left out.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "bookmark.h"

struct sqlite3;

namespace lumatap::desktop {

inline constexpr std::size_t kMaxPlacesBytes = 256u * 1024 * 1024;
inline constexpr std::size_t kMaxPlacesRows = 100000;

// Nothing when the file is missing, too large or not a places database.
std::optional<std::vector<Bookmark>> read_places_file(const std::string& places_sqlite);

// The bookmarks of an open database.
std::optional<std::vector<Bookmark>> read_places(sqlite3* db);

}  // namespace lumatap::desktop
