// A browser's bookmarks as a tree: folders with titles, links with addresses.
#pragma once
#include <string>
#include <vector>

namespace lumatap::desktop {

struct Bookmark {
  std::string title;
  std::string url;  // empty for a folder
  std::vector<Bookmark> children;
  bool operator==(const Bookmark&) const = default;
};

// Trees deeper than this are cut there: no browser nests that far on purpose.
inline constexpr int kMaxBookmarkDepth = 32;

}  // namespace lumatap::desktop
