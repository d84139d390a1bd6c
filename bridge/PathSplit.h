// Cutting a path into drive, directory, name and extension, byte by byte in
// the ANSI code page, so the trail byte of a double-byte character is never
// taken for a separator or a dot.
#pragma once
#include <string>
#include <string_view>

#include "base/types.h"

struct SplitPathParts {
  std::string drive;  // "C:" or empty
  std::string dir;    // up to and including the last separator
  std::string name;
  std::string ext;  // from the last dot of the name, dot included
};

// Each of dir, name and ext holds at most this many bytes.
inline constexpr size_t kSplitPartMax = 255;

SplitPathParts SplitPath(std::string_view path, UINT code_page);
SplitPathParts SplitPath(std::string_view path);  // the system's ANSI code page
