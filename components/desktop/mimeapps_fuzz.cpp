// mimeapps.list on any bytes: the defaults named are the file's own items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "mime_defaults.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumatap::desktop;
  std::string text(reinterpret_cast<const char*>(data), size);
  for (const std::string& id : default_applications(text, "text/plain"))
    if (id.empty() || id.size() > size) std::abort();
  default_application({text, text}, "x-scheme-handler/https",
                      [](const std::string& id) { return id.size() % 2 == 0; });
  return 0;
}
