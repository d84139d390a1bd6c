// Conversion tables of the ANSI code pages the layer supports, built once per
// process. Internal to the layer: callers use text.h.
#pragma once
#include <cstdint>
#include <vector>

#include "base/types.h"

namespace lumatap::codepage {

inline constexpr char16_t kNoChar = 0xFFFF;   // byte sequence with no character
inline constexpr std::uint16_t kNoBytes = 0;  // character with no byte sequence (except U+0000)

struct Table {
  UINT id = 0;
  bool dbcs = false;
  bool lead[256] = {};
  // Single bytes (lead bytes hold kNoChar).
  char16_t single[256] = {};
  // Double-byte characters indexed by lead << 8 | trail; empty for 1252.
  std::vector<char16_t> pair;
  // UTF-16 unit to bytes: a single byte, or lead << 8 | trail (values > 0xFF).
  std::vector<std::uint16_t> reverse;
};

// The table of a supported code page (1252, 932, 936, 950, 437), or nullptr.
// CP_ACP and CP_OEMCP must be resolved by the caller.
const Table* table(UINT code_page);

// Lead-byte ranges, known without building the tables.
bool is_lead_byte(UINT code_page, BYTE byte);

}  // namespace lumatap::codepage
