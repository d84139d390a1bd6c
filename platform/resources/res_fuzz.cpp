// A .res stream as our modules carry it, through the table and the icon
// decoder.
#include <cstdint>
#include <vector>

#include "resources/res_format.h"
#include "resources/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<lumatap::rsrc::Entry> entries;
  if (!lumatap::rsrc::parse_res({data, size}, entries)) return 0;
  lumatap::rsrc::Table table;
  table.assign(entries);
  for (const auto& e : table.entries()) {
    table.find(e.type, e.name, 0, 0x0407);
    lumatap::RgbaImage image;
    if (e.type.is_id() && e.type.id == 3) lumatap::decode_icon_image(e.data, image);
  }
  return 0;
}
