#include "chromium_bookmarks.h"

#include "json_value.h"

namespace lumatap::desktop {
namespace {

void add_children(const JsonValue& folder, Bookmark& into, int depth) {
  const JsonValue* children = folder.member("children");
  if (!children || children->type != JsonValue::Type::array || depth >= kMaxBookmarkDepth) return;
  for (const JsonValue& node : children->items) {
    std::string type = node.text_of("type");
    Bookmark b;
    b.title = node.text_of("name");
    if (type == "url") {
      b.url = node.text_of("url");
      if (b.url.empty()) continue;
    } else if (type == "folder") {
      add_children(node, b, depth + 1);
    } else {
      continue;
    }
    into.children.push_back(std::move(b));
  }
}

}  // namespace

std::optional<std::vector<Bookmark>> parse_chromium_bookmarks(std::string_view json) {
  auto doc = parse_json(json);
  if (!doc) return std::nullopt;
  const JsonValue* roots = doc->member("roots");
  if (!roots || roots->type != JsonValue::Type::object) return std::nullopt;
  std::vector<Bookmark> out;
  for (const auto& [key, root] : roots->members) {  // bookmark_bar, other, synced
    if (root.type != JsonValue::Type::object || root.text_of("type") != "folder") continue;
    Bookmark folder;
    folder.title = root.text_of("name");
    if (folder.title.empty()) folder.title = key;
    add_children(root, folder, 1);
    if (!folder.children.empty()) out.push_back(std::move(folder));
  }
  return out;
}

}  // namespace lumatap::desktop
