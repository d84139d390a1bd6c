#include "com/guid.h"

#include <cstdio>
#include <cstring>

#include "com/bstr.h"
#include "com/runtime.h"
#include "registry/registry.h"
#include "text/text.h"

namespace lumatap::com {
namespace {

int hex_value(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

template <class Char>
bool parse_braced(std::basic_string_view<Char> text, GUID& out) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (text.size() != 38 || text[0] != '{' || text[37] != '}') return false;
  BYTE bytes[16];
  size_t pos = 1;
  int n = 0;
  for (int group_len : {8, 4, 4, 4, 12}) {
    if (n > 0) {
      if (text[pos] != '-') return false;
      ++pos;
    }
    for (int i = 0; i < group_len; i += 2) {
      int hi = hex_value(static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(text[pos])));
      int lo = hex_value(static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(text[pos + 1])));
      if (hi < 0 || lo < 0) return false;
      bytes[n++] = static_cast<BYTE>(hi << 4 | lo);
      pos += 2;
    }
  }
  out.Data1 = static_cast<DWORD>(bytes[0]) << 24 | static_cast<DWORD>(bytes[1]) << 16 |
              static_cast<DWORD>(bytes[2]) << 8 | bytes[3];
  out.Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
  out.Data3 = static_cast<WORD>(bytes[6] << 8 | bytes[7]);
  std::memcpy(out.Data4, bytes + 8, 8);
  return true;
}

size_t wide_length(LPCOLESTR text, size_t limit) {
  size_t n = 0;
  while (n < limit && text[n]) ++n;
  return n;
}

}  // namespace

bool parse_guid(std::u16string_view text, GUID& out) { return parse_braced(text, out); }
bool parse_guid(std::string_view text, GUID& out) { return parse_braced(text, out); }

std::string guid_to_string(REFGUID g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                g.Data4[7]);
  return buf;
}

bool GuidLess::operator()(REFGUID a, REFGUID b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }

}  // namespace lumatap::com

HRESULT IIDFromString(LPCOLESTR text, LPIID iid) {
  if (!text || !iid) return E_INVALIDARG;
  // A longer string cannot be a GUID; never read past what could match.
  std::u16string_view view(text, lumatap::com::wide_length(text, 39));
  return lumatap::com::parse_guid(view, *iid) ? S_OK : E_INVALIDARG;
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
  if (!text || !clsid) return E_INVALIDARG;
  if (text[0] == u'{') {
    std::u16string_view view(text, lumatap::com::wide_length(text, 39));
    if (lumatap::com::parse_guid(view, *clsid)) return S_OK;
    *clsid = CLSID_NULL;
    return CO_E_CLASSSTRING;
  }
  HRESULT hr = CLSIDFromProgID(text, clsid);
  return SUCCEEDED(hr) ? hr : CO_E_CLASSSTRING;
}

int StringFromGUID2(REFGUID guid, LPOLESTR out, int cch) {
  if (!out || cch < 39) return 0;
  std::string s = lumatap::com::guid_to_string(guid);
  for (size_t i = 0; i < s.size(); ++i) out[i] = static_cast<OLECHAR>(s[i]);
  out[s.size()] = 0;
  return 39;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* out) {
  if (!out) return E_INVALIDARG;
  *out = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
  if (!*out) return E_OUTOFMEMORY;
  StringFromGUID2(clsid, *out, 39);
  return S_OK;
}

HRESULT CLSIDFromProgID(LPCOLESTR progid, LPCLSID clsid) {
  if (!progid || !clsid) return E_INVALIDARG;
  std::u16string_view name(progid, lumatap::com::wide_length(progid, 256));
  if (name.empty() || name.size() >= 256) return CO_E_CLASSSTRING;
  std::string key = lumatap::wide_to_ansi(name) + "\\CLSID";
  char value[64];
  LONG size = sizeof value;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), value, &size) != ERROR_SUCCESS || size <= 0)
    return CO_E_CLASSSTRING;
  std::string_view text(value, strnlen(value, static_cast<size_t>(size)));
  return lumatap::com::parse_guid(text, *clsid) ? S_OK : CO_E_CLASSSTRING;
}
