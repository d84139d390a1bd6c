// Automation strings: UTF-16 text preceded by its length in bytes (4 bytes)
// and followed by a zero unit. A null BSTR is the empty string.
#pragma once
#include <string>
#include <string_view>

#include "base/types.h"

using BSTR = OLECHAR*;
using LPBSTR = BSTR*;

BSTR SysAllocString(LPCOLESTR text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);  // text may be null: zero-filled
BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length);     // bytes copied as they are
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);
BOOL SysReAllocString(BSTR* text, LPCOLESTR new_text);
BOOL SysReAllocStringLen(BSTR* text, const OLECHAR* new_text, UINT length);

namespace lumatap::com {

inline std::u16string_view bstr_view(BSTR text) { return {text ? text : u"", SysStringLen(text)}; }
BSTR alloc_bstr(std::u16string_view text);
// ANSI text (system code page) to a new BSTR, and back.
BSTR ansi_to_bstr(std::string_view ansi);
std::string bstr_to_ansi(BSTR text);

}  // namespace lumatap::com
