// Chromium Bookmarks files on any bytes: bounded depth, links with addresses,
// and the Internet shortcuts planned from them hold only web addresses.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "chromium_bookmarks.h"
#include "mirror_plan.h"

namespace {

int depth_of(const lumatap::desktop::Bookmark& b) {
  int deepest = 0;
  for (const auto& c : b.children) deepest = std::max(deepest, depth_of(c));
  return deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumatap::desktop;
  auto roots = parse_chromium_bookmarks(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!roots) return 0;
  for (const Bookmark& r : *roots)
    if (depth_of(r) > kMaxBookmarkDepth + 1 || !r.url.empty()) std::abort();
  for (const PlannedFile& f : plan_favorites({BrowserBookmarks{"Chromium", *roots}})) {
    if (("/" + f.path + "/").find("/../") != std::string::npos || f.path.find('\n') != std::string::npos)
      std::abort();
    const std::string head = "[InternetShortcut]\r\nURL=";
    if (f.bytes.rfind(head, 0) != 0) std::abort();
    std::string scheme = f.bytes.substr(head.size(), f.bytes.find(':', head.size()) - head.size());
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https" && scheme != "ftp" && scheme != "mailto") std::abort();
  }
  return 0;
}
