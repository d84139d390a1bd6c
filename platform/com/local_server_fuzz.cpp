// The two texts a local-server client reads from outside: the registration
// file of a running class and the LocalServer32 command line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "com/local_server_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    if (auto r = lumatap::com::local_server::parse_registration(text))
      (void)lumatap::com::local_server::parse_registration(
          lumatap::com::local_server::format_registration(*r));
  } else {
    // Every other prefix "exists", so both ways of splitting are walked.
    auto cmd = lumatap::com::local_server::parse_server_command(
        text, [](const std::string& p) { return p.size() % 2 == 0; });
    (void)cmd;
  }
  return 0;
}
