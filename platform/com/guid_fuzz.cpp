// The GUID text parser with arbitrary bytes, as 8-bit and as UTF-16 text;
// what parses must print back to the same GUID. Text that is no braced GUID
// goes on to the ProgID lookup of an empty installation.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "com/guid.h"

namespace {
[[maybe_unused]] const bool empty_prefix = [] {
  return ::setenv("LUMATAP_PREFIX", "/nonexistent/lumatap-guid-fuzz", 1) == 0;
}();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  GUID g;
  if (lumatap::com::parse_guid(bytes, g)) {
    GUID back;
    if (!lumatap::com::parse_guid(lumatap::com::guid_to_string(g), back) || !(back == g)) __builtin_trap();
  }
  std::u16string wide(size / 2 + 1, u'\0');
  std::memcpy(wide.data(), data, size / 2 * 2);
  wide[size / 2] = 0;
  CLSID c;
  HRESULT hr = CLSIDFromString(wide.c_str(), &c);
  if (hr != S_OK && hr != CO_E_CLASSSTRING) __builtin_trap();
  if (IIDFromString(wide.c_str(), &c) == S_OK) {
    OLECHAR out[39];
    if (StringFromGUID2(c, out, 39) != 39) __builtin_trap();
  }
  return 0;
}
