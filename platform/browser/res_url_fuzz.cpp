#include <cstddef>
#include <cstdint>
#include <string_view>

#include "browser/res_url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view url(reinterpret_cast<const char*>(data), size);
  if (auto u = lumatap::browser::parse_res_url(url)) {
    if (u->name.empty() || u->module.empty() || u->name.find('/') != std::string::npos ||
        u->module.find_first_of("/\\:") != std::string::npos)
      __builtin_trap();
  }
  lumatap::browser::res_url_names_module(url, "brisklet.exe");
  return 0;
}
