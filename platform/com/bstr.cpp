#include "com/bstr.h"

#include <cstdlib>
#include <cstring>

#include "text/text.h"

namespace {

// Layout: [byte length: 4][text][zero unit]. The prefix keeps the text
// 4-byte aligned, as callers of the platform expect of malloc'd memory.
BSTR alloc_bytes(const void* data, UINT bytes) {
  if (bytes > 0x7FFFFFF0u) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(sizeof(DWORD) + bytes + sizeof(OLECHAR) + 1));
  if (!block) return nullptr;
  DWORD length = bytes;
  std::memcpy(block, &length, sizeof length);
  if (data)
    std::memcpy(block + sizeof(DWORD), data, bytes);
  else
    std::memset(block + sizeof(DWORD), 0, bytes);
  // Zero terminator, plus one byte so an odd byte length still ends in a zero unit.
  std::memset(block + sizeof(DWORD) + bytes, 0, sizeof(OLECHAR) + 1);
  return reinterpret_cast<BSTR>(block + sizeof(DWORD));
}

size_t wide_len(LPCOLESTR text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

}  // namespace

BSTR SysAllocString(LPCOLESTR text) {
  if (!text) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(wide_len(text)));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  if (length > 0x3FFFFFF0u) return nullptr;
  return alloc_bytes(text, length * static_cast<UINT>(sizeof(OLECHAR)));
}

BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length) { return alloc_bytes(bytes, length); }

void SysFreeString(BSTR text) {
  if (text) std::free(reinterpret_cast<unsigned char*>(text) - sizeof(DWORD));
}

UINT SysStringByteLen(BSTR text) {
  if (!text) return 0;
  DWORD length;
  std::memcpy(&length, reinterpret_cast<unsigned char*>(text) - sizeof(DWORD), sizeof length);
  return length;
}

UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

BOOL SysReAllocStringLen(BSTR* text, const OLECHAR* new_text, UINT length) {
  if (!text) return FALSE;
  BSTR fresh = SysAllocStringLen(new_text, length);
  if (!fresh) return FALSE;
  SysFreeString(*text);
  *text = fresh;
  return TRUE;
}

BOOL SysReAllocString(BSTR* text, LPCOLESTR new_text) {
  if (!text) return FALSE;
  if (!new_text) {
    SysFreeString(*text);
    *text = nullptr;
    return TRUE;
  }
  return SysReAllocStringLen(text, new_text, static_cast<UINT>(wide_len(new_text)));
}

namespace lumatap::com {

BSTR alloc_bstr(std::u16string_view text) {
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

BSTR ansi_to_bstr(std::string_view ansi) {
  bool ascii = true;
  for (char c : ansi)
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  if (!ascii) return alloc_bstr(lumatap::ansi_to_wide(ansi));
  BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(ansi.size()));
  if (out)
    for (size_t i = 0; i < ansi.size(); ++i) out[i] = static_cast<OLECHAR>(ansi[i]);
  return out;
}

// ASCII is the same in every ANSI code page; most text crossing the
// dispatch boundary is ASCII, so it skips the code page tables.
std::string bstr_to_ansi(BSTR text) {
  std::u16string_view wide = bstr_view(text);
  char16_t any = 0;
  for (char16_t c : wide) any |= c;
  if (any >= 0x80) return lumatap::wide_to_ansi(wide);
  std::string out(wide.size(), '\0');
  for (size_t i = 0; i < wide.size(); ++i) out[i] = static_cast<char>(wide[i]);
  return out;
}

}  // namespace lumatap::com
