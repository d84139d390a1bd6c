// Where the installation lives: $LUMATAP_PREFIX, else ~/.local/share/lumatap.
#pragma once
#include <string>

namespace lumatap {

// The installation folder as a Unix path, without a trailing slash.
std::string prefix_dir();

}  // namespace lumatap
