// The shell namespace as the tree view shows it: the items of one or more
// folders merged into one level, folders first, each group in name order
// without regard to case; shortcuts (.lnk) and Internet shortcuts (.url)
// without their extension, as the shell shows them.
#pragma once
#include <string>
#include <vector>

namespace lumatap::shelltree {

struct Item {
  std::string text;                // display name
  std::vector<std::string> paths;  // DOS paths; a folder present in several roots has several
  bool folder = false;
  bool operator==(const Item&) const = default;
};

// The display name of a file or folder name.
std::string display_name(const std::string& file_name, bool folder);

// The children of the folders given by DOS path; a folder that is missing
// or unreadable contributes nothing. Same-named subfolders are merged.
std::vector<Item> children(const std::vector<std::string>& dos_folders);

}  // namespace lumatap::shelltree
