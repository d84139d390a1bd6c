// LoadStringA: string tables are blocks of 16 counted UTF-16 strings, block
// id = string id / 16 + 1.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "base/errors.h"
#include "resources/detail/module.h"
#include "resources/resources.h"
#include "text/locale.h"
#include "text/text.h"

namespace {

// The string's UTF-16 bytes inside its block, or false when absent.
bool find_string(HINSTANCE instance, UINT id, std::span<const std::uint8_t>& out) {
  using namespace lumatap::rsrc;
  const Module* m = module_of(instance);
  if (!m) return false;
  const ResId type = ResId::of_id(6);
  const ResId block = ResId::of_id(static_cast<WORD>((id >> 4) + 1));
  const Entry* e = id <= 0xFFFF ? m->table.find(type, block, 0, GetUserDefaultUILanguage()) : nullptr;
  if (!e) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  auto b = e->data;
  std::size_t pos = 0;
  for (UINT i = 0; i <= (id & 15); ++i) {
    if (b.size() - pos < 2) return false;  // block cut short
    const std::size_t len = b[pos] | (b[pos + 1] << 8);
    pos += 2;
    if ((b.size() - pos) / 2 < len) return false;
    if (i == (id & 15)) {
      out = b.subspan(pos, len * 2);
      return len > 0;
    }
    pos += len * 2;
  }
  return false;
}

}  // namespace

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int buffer_size) {
  if (!buffer || buffer_size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  buffer[0] = '\0';
  std::span<const std::uint8_t> text;
  if (!find_string(instance, id, text)) return 0;
  // The block's bytes need not be aligned for char16_t; copy them out first.
  thread_local std::u16string wide;
  thread_local std::string ansi;
  wide.resize(text.size() / 2);
  std::memcpy(wide.data(), text.data(), text.size());
  // Three bytes per unit are enough for every ANSI code page, UTF-8 included.
  ansi.resize(wide.size() * 3 + 1);
  const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi.data(),
                                    static_cast<int>(ansi.size()), nullptr, nullptr);
  if (n <= 0) return 0;
  // Cut to the buffer, never between the two bytes of one character.
  const std::size_t room = static_cast<std::size_t>(buffer_size - 1);
  std::size_t keep = static_cast<std::size_t>(n);
  if (keep > room) {
    const UINT acp = GetACP();
    keep = 0;
    while (keep < static_cast<std::size_t>(n)) {
      std::size_t step =
          IsDBCSLeadByteEx(acp, static_cast<BYTE>(ansi[keep])) && keep + 1 < static_cast<std::size_t>(n) ? 2
                                                                                                         : 1;
      // A UTF-8 character goes with its continuation bytes.
      if (acp == CP_UTF8)
        while (keep + step < static_cast<std::size_t>(n) && (static_cast<BYTE>(ansi[keep + step]) & 0xC0) == 0x80)
          ++step;
      if (keep + step > room) break;
      keep += step;
    }
  }
  std::memcpy(buffer, ansi.data(), keep);
  buffer[keep] = '\0';
  return static_cast<int>(keep);
}
