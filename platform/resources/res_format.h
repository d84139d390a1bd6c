// Reader of compiled resource (.res) streams: a run of entries, each a header
// (sizes, type, name, language) followed by its data, DWORD-aligned.
// Internal to the layer.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "resources/resource_lookup.h"

namespace lumatap::rsrc {

// Appends every entry of `bytes` to `out`, data spans pointing into `bytes`.
// False when the stream is damaged (out then holds nothing new). Several
// streams one after the other read as one; zero bytes at the end are padding.
bool parse_res(std::span<const std::uint8_t> bytes, std::vector<Entry>& out);

}  // namespace lumatap::rsrc
