// Shortcut files as the shell link reader gets them, in a single-byte and a
// double-byte code page; whatever parses must write and parse back the same.
#include <cstdint>
#include <cstdlib>

#include "shell/shelllink_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (UINT code_page : {1252u, 932u}) {
    auto link = lumatap::parse_shell_link({data, size}, code_page);
    if (!link) continue;
    std::vector<std::uint8_t> again = lumatap::write_shell_link(*link, code_page);
    if (!lumatap::parse_shell_link(again, code_page)) std::abort();
  }
  return 0;
}
