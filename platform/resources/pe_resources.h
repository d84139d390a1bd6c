// Reader of the resource directory of PE files (PE32 and PE32+): headers,
// section table, and the three-level directory of types, names and
// languages. Internal to the layer.
#pragma once
#include <cstdint>
#include <vector>

#include "resources/module_reader.h"
#include "resources/resource_lookup.h"

namespace lumatap::rsrc {

enum class PeResult { not_pe, damaged, ok };

// Resource bytes read from the file; entries' data spans point into it.
struct PeResources {
  std::vector<std::vector<std::uint8_t>> storage;
  std::vector<Entry> entries;
};

// ok with no entries when the file has no resource directory.
PeResult read_pe_resources(const ByteReader& file, PeResources& out);

}  // namespace lumatap::rsrc
