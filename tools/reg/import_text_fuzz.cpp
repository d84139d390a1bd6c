// Arbitrary bytes as a file given to `reg import`: decoded, parsed and its
// strings converted, as the command does before it writes anything.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "import_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  auto text = reg::import_text(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!text) return 0;
  lumatap::hive::Document doc = lumatap::hive::parse(*text);
  std::size_t line = 0;
  reg::strings_to_ansi(*text, doc, line);
  return 0;
}
