// Page arguments and Internet shortcut files are outside input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/shell_execute.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto args = lumatap::split_command_line(text);
  size_t total = 0;
  for (const auto& a : args) total += a.size();
  if (total > size) __builtin_trap();  // splitting never invents text
  auto url = lumatap::internet_shortcut_url(text);
  if (url && url->size() > size) __builtin_trap();
  lumatap::is_web_address(text);
  return 0;
}
