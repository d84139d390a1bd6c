#include "PathSplit.h"

#include "text/locale.h"
#include "text/text.h"

SplitPathParts SplitPath(std::string_view path, UINT code_page) {
  SplitPathParts parts;
  if (path.size() >= 2 && path[1] == ':') {
    parts.drive = std::string(path.substr(0, 2));
    path.remove_prefix(2);
  }
  size_t name_start = 0;
  size_t last_dot = std::string_view::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    BYTE c = static_cast<BYTE>(path[i]);
    if (IsDBCSLeadByteEx(code_page, c)) {
      ++i;  // the trail byte goes with it
      continue;
    }
    if (c == '\\' || c == '/') {
      name_start = i + 1;
    } else if (c == '.') {
      last_dot = i;
    }
  }
  if (name_start > path.size()) name_start = path.size();  // a lead byte at the very end
  auto cut = [](std::string_view s) { return std::string(s.substr(0, kSplitPartMax)); };
  parts.dir = cut(path.substr(0, name_start));
  if (last_dot != std::string_view::npos && last_dot >= name_start) {
    parts.name = cut(path.substr(name_start, last_dot - name_start));
    parts.ext = cut(path.substr(last_dot));
  } else {
    parts.name = cut(path.substr(name_start));
  }
  return parts;
}

SplitPathParts SplitPath(std::string_view path) { return SplitPath(path, GetACP()); }
