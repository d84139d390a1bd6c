#include "base/prefix.h"

#include <cstdlib>

namespace lumatap {

std::string prefix_dir() {
  if (const char* p = std::getenv("LUMATAP_PREFIX"); p && *p) {
    std::string dir = p;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
  }
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share/lumatap";
}

}  // namespace lumatap
