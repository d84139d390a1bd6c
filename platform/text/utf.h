// UTF-8 and UTF-16, the encodings of file names, pages and BSTRs: strict
// decoding (no overlong forms, surrogates or code points past U+10FFFF) and
// conversion both ways. Header-only, so the web-process module and the build
// tools share it without linking the layer.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumatap::utf {

inline constexpr char32_t kReplacement = 0xFFFD;

// The code point at pos, with pos moved past it; nullopt (pos unchanged) when
// the bytes there are not a valid sequence.
inline std::optional<char32_t> decode(std::string_view s, std::size_t& pos) {
  auto b = static_cast<unsigned char>(s[pos]);
  char32_t cp;
  std::size_t len;
  if (b < 0x80) {
    ++pos;
    return b;
  } else if ((b & 0xE0) == 0xC0) {
    cp = b & 0x1F, len = 2;
  } else if ((b & 0xF0) == 0xE0) {
    cp = b & 0x0F, len = 3;
  } else if ((b & 0xF8) == 0xF0) {
    cp = b & 0x07, len = 4;
  } else {
    return std::nullopt;
  }
  if (s.size() - pos < len) return std::nullopt;
  for (std::size_t k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(s[pos + k]);
    if ((c & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (c & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  pos += len;
  return cp;
}

inline bool is_valid(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();)
    if (!decode(s, pos)) return false;
  return true;
}

inline void append_utf16(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

inline void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// nullopt when s is not valid UTF-8.
inline std::optional<std::u16string> to_utf16_strict(std::string_view s) {
  std::u16string out;
  for (std::size_t pos = 0; pos < s.size();) {
    auto cp = decode(s, pos);
    if (!cp) return std::nullopt;
    append_utf16(out, *cp);
  }
  return out;
}

// Each byte that starts no valid sequence becomes U+FFFD.
inline std::u16string to_utf16(std::string_view s) {
  std::u16string out;
  for (std::size_t pos = 0; pos < s.size();) {
    auto cp = decode(s, pos);
    if (!cp) ++pos;
    append_utf16(out, cp.value_or(kReplacement));
  }
  return out;
}

// A C string of a GLib or JavaScriptCore call, which may be null.
inline std::u16string to_utf16(const char* s) { return s ? to_utf16(std::string_view(s)) : std::u16string(); }

// A surrogate without its partner becomes U+FFFD.
inline std::string to_utf8(std::u16string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t u = s[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (s[++i] - 0xDC00);
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = kReplacement;
    }
    append_utf8(out, u);
  }
  return out;
}

}  // namespace lumatap::utf
