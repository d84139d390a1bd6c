// Catalogs come from translators' tools; no byte sequence may crash the reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "markup.h"
#include "po.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  pagegen::Catalog catalog;
  pagegen::PoError error;
  if (pagegen::parse_po(text, catalog, error)) {
    // Whatever a translator wrote then goes through the label and markup checks.
    for (const pagegen::PoEntry& e : catalog.entries()) {
      std::string marked;
      pagegen::underline_key(e.msgstr, "N", marked);
      pagegen::missing_id_tag(e.msgid, e.msgstr);
    }
  }
  return 0;
}
