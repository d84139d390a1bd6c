// Globally unique identifiers: the 16-byte layout, comparison, the registry
// text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", and the well-known
// interface ids of the runtime.
#pragma once
#include <string>
#include <string_view>

#include "base/types.h"
#include "com/hresult.h"

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using LPGUID = GUID*;
using LPIID = IID*;
using LPCLSID = CLSID*;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

constexpr bool IsEqualGUID(REFGUID a, REFGUID b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
constexpr bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }
constexpr bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_NULL = GUID_NULL;
inline constexpr CLSID CLSID_NULL = GUID_NULL;

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_ITypeInfo = {0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IPropertyBag = {
    0x55272A00, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
inline constexpr IID IID_IErrorLog = {
    0x3127CA40, 0x446E, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

// Parses exactly the braced form; CO_E_CLASSSTRING for anything else.
// A string without a leading brace is looked up as a ProgID.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
// The braced form only (no ProgID lookup); E_INVALIDARG when malformed.
HRESULT IIDFromString(LPCOLESTR text, LPIID iid);
// Writes the braced form with its zero; returns 39, or 0 when cch is too small.
int StringFromGUID2(REFGUID guid, LPOLESTR out, int cch);
// The braced form in a new task-allocator string.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* out);
// HKEY_CLASSES_ROOT\<progid>\CLSID.
HRESULT CLSIDFromProgID(LPCOLESTR progid, LPCLSID clsid);

namespace lumatap::com {

// The strict braced form, for the layer's own use (registry keys are ANSI).
bool parse_guid(std::u16string_view text, GUID& out);
bool parse_guid(std::string_view text, GUID& out);
std::string guid_to_string(REFGUID guid);

// Ordering for maps keyed by class id.
struct GuidLess {
  bool operator()(REFGUID a, REFGUID b) const;
};

}  // namespace lumatap::com
