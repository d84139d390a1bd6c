// Conversions between the ANSI code pages (1252, 932, 936, 950) and UTF-16,
// and case mapping that leaves double-byte characters alone.
#pragma once
#include <string>
#include <string_view>

#include "base/types.h"
#include "text/locale.h"

#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_NO_BEST_FIT_CHARS 0x00000400

// cb/cch of -1 means "up to and including the terminating zero".
int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR src, int src_bytes, LPWSTR dst, int dst_chars);
int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR src, int src_chars, LPSTR dst, int dst_bytes,
                        LPCSTR default_char, LPBOOL used_default);
BOOL IsDBCSLeadByteEx(UINT code_page, BYTE byte);
BOOL IsDBCSLeadByte(BYTE byte);
// Upper-cases in place in the ANSI code page; returns the string.
LPSTR CharUpperA(LPSTR text);
DWORD CharUpperBuffA(LPSTR text, DWORD length);

namespace lumatap {

// Whole-string conversions for the layer's own use (CP_ACP = the system code page).
std::u16string ansi_to_wide(std::string_view ansi, UINT code_page = CP_ACP);
std::string wide_to_ansi(std::u16string_view wide, UINT code_page = CP_ACP);
std::string ansi_to_utf8(std::string_view ansi, UINT code_page = CP_ACP);
std::string utf8_to_ansi(std::string_view utf8, UINT code_page = CP_ACP);

}  // namespace lumatap
