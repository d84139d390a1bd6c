// profiles.ini on any bytes: every profile found has a folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "firefox_profiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumatap::desktop;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const FirefoxProfile& p : parse_profiles_ini(text, "/home/u/.mozilla/firefox"))
    if (p.path.empty() || p.path.front() != '/') std::abort();
  return 0;
}
