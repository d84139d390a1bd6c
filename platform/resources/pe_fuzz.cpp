// A whole PE file through the header, section table and resource directory
// reader. What the reader copies out of the file stays within twice its size
// (the directory's section, and the data found elsewhere).
#include <cstdint>
#include <cstdlib>

#include "resources/pe_resources.h"
#include "resources/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumatap::rsrc::SpanReader file({data, size});
  lumatap::rsrc::PeResources out;
  if (lumatap::rsrc::read_pe_resources(file, out) != lumatap::rsrc::PeResult::ok) return 0;
  std::size_t held = 0;
  for (const auto& bytes : out.storage) held += bytes.size();
  if (held > 2 * size) std::abort();
  for (const auto& e : out.entries) {
    volatile std::uint8_t sink = e.data.empty() ? 0 : e.data.back();
    (void)sink;
    lumatap::RgbaImage image;
    if (e.type.is_id() && e.type.id == 3) lumatap::decode_icon_image(e.data, image);
  }
  return 0;
}
