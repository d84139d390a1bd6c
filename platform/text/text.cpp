#include "text/text.h"

#include <cstring>
#include <optional>
#include <utility>

#include "base/errors.h"
#include "text/detail/codepage.h"
#include "text/utf.h"

namespace {

using lumatap::codepage::kNoBytes;
using lumatap::codepage::kNoChar;
using lumatap::codepage::Table;

UINT resolve(UINT code_page) {
  switch (code_page) {
    case CP_ACP:
    case CP_THREAD_ACP:
      return GetACP();
    case CP_OEMCP:
      return GetOEMCP();
    default:
      return code_page;
  }
}

bool is_ascii(const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
  return true;
}

bool is_ascii(const char16_t* s, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (s[i] >= 0x80) return false;
  return true;
}

// A lead byte followed by a nonzero byte is one character, whatever the trail
// byte is, so byte scans that skip trail bytes agree with the conversion.
bool decode_table(const Table& t, const unsigned char* s, size_t n, bool strict, std::u16string& out) {
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = s[i];
    char16_t u;
    if (t.lead[c] && i + 1 < n && s[i + 1] != 0) {
      u = t.pair[c << 8 | s[i + 1]];
      ++i;
    } else {
      u = t.single[c];
    }
    if (u == kNoChar) {
      if (strict) return false;
      u = u'?';
    }
    out.push_back(u);
  }
  return true;
}

void encode_table(const Table& t, const char16_t* s, size_t n, const char* default_char, bool* used_default,
                  std::string& out) {
  char fallback[2] = {'?', 0};
  size_t fallback_len = 1;
  if (default_char && default_char[0]) {
    fallback[0] = default_char[0];
    if (t.lead[static_cast<unsigned char>(default_char[0])] && default_char[1]) {
      fallback[1] = default_char[1];
      fallback_len = 2;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    char16_t u = s[i];
    std::uint16_t bytes = u == 0 ? 0 : t.reverse[u];
    if (u != 0 && bytes == kNoBytes) {
      // A surrogate pair is one character the code page cannot hold.
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) ++i;
      out.append(fallback, fallback_len);
      *used_default = true;
    } else if (bytes > 0xFF) {
      out.push_back(static_cast<char>(bytes >> 8));
      out.push_back(static_cast<char>(bytes & 0xFF));
    } else {
      out.push_back(static_cast<char>(bytes));
    }
  }
}

// Shared by the API functions and the helpers. Returns false for an unknown
// code page or, when strict, for an invalid sequence.
enum class Decode { ok, bad_code_page, invalid };

Decode decode(UINT code_page, const char* src, size_t n, bool strict, std::u16string& out) {
  code_page = resolve(code_page);
  if (code_page == CP_UTF8) {
    const std::string_view bytes(src, n);
    if (!strict) {
      out = lumatap::utf::to_utf16(bytes);
      return Decode::ok;
    }
    std::optional<std::u16string> wide = lumatap::utf::to_utf16_strict(bytes);
    if (!wide) return Decode::invalid;
    out = std::move(*wide);
    return Decode::ok;
  }
  const Table* t = lumatap::codepage::table(code_page);
  if (!t) return Decode::bad_code_page;
  return decode_table(*t, reinterpret_cast<const unsigned char*>(src), n, strict, out) ? Decode::ok
                                                                                       : Decode::invalid;
}

bool encode(UINT code_page, const char16_t* src, size_t n, const char* default_char, bool* used_default,
            std::string& out) {
  code_page = resolve(code_page);
  if (code_page == CP_UTF8) {
    out = lumatap::utf::to_utf8(std::u16string_view(src, n));
    return true;
  }
  const Table* t = lumatap::codepage::table(code_page);
  if (!t) return false;
  encode_table(*t, src, n, default_char, used_default, out);
  return true;
}

bool known(UINT code_page) {
  code_page = resolve(code_page);
  return code_page == CP_UTF8 || lumatap::codepage::table(code_page) != nullptr;
}

BYTE upper_1252(BYTE c) {
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  switch (c) {
    case 0x9A:
      return 0x8A;  // s caron
    case 0x9C:
      return 0x8C;  // oe
    case 0x9E:
      return 0x8E;  // z caron
    case 0xFF:
      return 0x9F;  // y diaeresis
    default:
      return c;
  }
}

}  // namespace

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR src, int src_bytes, LPWSTR dst, int dst_chars) {
  if (!src || src_bytes == 0 || src_bytes < -1 || dst_chars < 0 || (dst_chars > 0 && !dst) ||
      (dst_chars > 0 && static_cast<const void*>(src) == static_cast<const void*>(dst))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = src_bytes == -1 ? std::strlen(src) + 1 : static_cast<size_t>(src_bytes);
  bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
  if (!known(code_page)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (is_ascii(src, n)) {
    if (n > 0x7FFFFFFF) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if (dst_chars == 0) return static_cast<int>(n);
    if (static_cast<size_t>(dst_chars) < n) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    for (size_t i = 0; i < n; ++i) dst[i] = static_cast<unsigned char>(src[i]);
    return static_cast<int>(n);
  }
  std::u16string out;
  if (decode(code_page, src, n, strict, out) != Decode::ok) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (out.size() > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (dst_chars == 0) return static_cast<int>(out.size());
  if (static_cast<size_t>(dst_chars) < out.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, out.data(), out.size() * sizeof(char16_t));
  return static_cast<int>(out.size());
}

int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR src, int src_chars, LPSTR dst, int dst_bytes,
                        LPCSTR default_char, LPBOOL used_default) {
  if (!src || src_chars == 0 || src_chars < -1 || dst_bytes < 0 || (dst_bytes > 0 && !dst) ||
      (dst_bytes > 0 && static_cast<const void*>(src) == static_cast<const void*>(dst)) ||
      !known(code_page)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = src_chars == -1 ? std::char_traits<char16_t>::length(src) + 1 : static_cast<size_t>(src_chars);
  if (used_default) *used_default = FALSE;
  std::string out;
  if (is_ascii(src, n)) {
    if (dst_bytes == 0) return static_cast<int>(n);
    if (static_cast<size_t>(dst_bytes) < n) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    for (size_t i = 0; i < n; ++i) dst[i] = static_cast<char>(src[i]);
    return static_cast<int>(n);
  }
  bool defaulted = false;
  encode(code_page, src, n, default_char, &defaulted, out);
  if (used_default) *used_default = defaulted ? TRUE : FALSE;
  if (out.size() > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (dst_bytes == 0) return static_cast<int>(out.size());
  if (static_cast<size_t>(dst_bytes) < out.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, out.data(), out.size());
  return static_cast<int>(out.size());
}

BOOL IsDBCSLeadByteEx(UINT code_page, BYTE byte) {
  return lumatap::codepage::is_lead_byte(resolve(code_page), byte) ? TRUE : FALSE;
}

BOOL IsDBCSLeadByte(BYTE byte) { return IsDBCSLeadByteEx(CP_ACP, byte); }

DWORD CharUpperBuffA(LPSTR text, DWORD length) {
  if (!text) return 0;
  UINT cp = GetACP();
  for (DWORD i = 0; i < length; ++i) {
    BYTE c = static_cast<BYTE>(text[i]);
    if (lumatap::codepage::is_lead_byte(cp, c)) {
      ++i;  // the trail byte belongs to the same character
      continue;
    }
    if (cp == 1252) {
      text[i] = static_cast<char>(upper_1252(c));
    } else if (c >= 'a' && c <= 'z') {
      text[i] = static_cast<char>(c - 0x20);
    }
  }
  return length;
}

LPSTR CharUpperA(LPSTR text) {
  // A pointer below 64K carries a single character in its low byte.
  if (IS_INTRESOURCE(text)) {
    char c = static_cast<char>(reinterpret_cast<ULONG_PTR>(text) & 0xFF);
    if (!IsDBCSLeadByte(static_cast<BYTE>(c))) CharUpperBuffA(&c, 1);
    return reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<BYTE>(c)));
  }
  CharUpperBuffA(text, static_cast<DWORD>(std::strlen(text)));
  return text;
}

namespace lumatap {

std::u16string ansi_to_wide(std::string_view ansi, UINT code_page) {
  std::u16string out;
  if (is_ascii(ansi.data(), ansi.size())) {
    out.assign(ansi.begin(), ansi.end());
    return out;
  }
  out.reserve(ansi.size());
  decode(code_page, ansi.data(), ansi.size(), false, out);
  return out;
}

std::string wide_to_ansi(std::u16string_view wide, UINT code_page) {
  std::string out;
  if (is_ascii(wide.data(), wide.size())) {
    out.reserve(wide.size());
    for (char16_t c : wide) out.push_back(static_cast<char>(c));
    return out;
  }
  bool defaulted = false;
  encode(code_page, wide.data(), wide.size(), nullptr, &defaulted, out);
  return out;
}

std::string ansi_to_utf8(std::string_view ansi, UINT code_page) {
  if (is_ascii(ansi.data(), ansi.size()) || resolve(code_page) == CP_UTF8) return std::string(ansi);
  return utf::to_utf8(ansi_to_wide(ansi, code_page));
}

std::string utf8_to_ansi(std::string_view utf8, UINT code_page) {
  if (is_ascii(utf8.data(), utf8.size()) || resolve(code_page) == CP_UTF8) return std::string(utf8);
  return wide_to_ansi(utf::to_utf16(utf8), code_page);
}

}  // namespace lumatap
