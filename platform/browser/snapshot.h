// What the web process reports when a document has loaded: the values the
// host's window fitting reads, so the UI process never asks the web process
// anything. Encoded as bytes for the trip; decoding is bounded.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumatap::browser {

struct ElementBox {
  std::int32_t offset_top = 0;
  std::int32_t offset_height = 0;
  std::int32_t offset_parent = -1;  // index in the same list, -1: none
  bool operator==(const ElementBox&) const = default;
};

struct Snapshot {
  bool top_level = false;
  std::uint64_t frame_id = 0;  // the web process's frame identity
  std::u16string url;
  std::u16string title;
  bool has_body = false;
  std::int32_t bottom_margin = 0;    // computed, in pixels
  std::vector<ElementBox> elements;  // body.all in document order
  bool operator==(const Snapshot&) const = default;
};

inline constexpr std::size_t kMaxSnapshotElements = 1u << 20;
inline constexpr std::size_t kMaxSnapshotText = 1u << 16;  // UTF-16 units

std::vector<std::uint8_t> encode_snapshot(const Snapshot& s);
// nullopt for anything malformed: truncated, over a limit, a parent index out
// of range or pointing forward into a cycle, trailing bytes.
std::optional<Snapshot> decode_snapshot(const std::uint8_t* data, std::size_t size);

}  // namespace lumatap::browser
