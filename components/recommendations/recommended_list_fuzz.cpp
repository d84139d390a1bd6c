// The recommended list parser on any bytes: bounded, and every entry it keeps
// obeys the file's rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "recommended_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace rec = lumatap::recommendations;
  auto entries = rec::parse_list(std::string_view(reinterpret_cast<const char*>(data), size));
  if (entries.size() > rec::kMaxEntries) std::abort();
  for (const auto& e : entries)
    if (e.title.empty() || e.target.empty() || e.title.size() > rec::kMaxFieldBytes ||
        e.target.size() > rec::kMaxFieldBytes)
      std::abort();
  return 0;
}
