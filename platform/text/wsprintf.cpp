#include "text/wsprintf.h"

#include <cstdarg>
#include <cstring>
#include <string>

namespace {

constexpr size_t kMaxOutput = 1024;

void pad(std::string& out, const std::string& body, int width, bool left, char fill, bool sign_aware) {
  int n = static_cast<int>(body.size());
  if (width <= n) {
    out += body;
    return;
  }
  if (left) {
    out += body;
    out.append(width - n, ' ');
  } else if (fill == '0' && sign_aware && !body.empty() && body[0] == '-') {
    out += '-';
    out.append(width - n, '0');
    out += body.substr(1);
  } else {
    out.append(width - n, fill);
    out += body;
  }
}

std::string digits(unsigned long long v, unsigned base, bool upper) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string s;
  do {
    s.insert(s.begin(), set[v % base]);
    v /= base;
  } while (v);
  return s;
}

int lower(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

}  // namespace

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
  if (!buffer) return 0;
  std::string out;
  va_list args;
  va_start(args, format);
  for (const char* p = format ? format : ""; *p && out.size() < kMaxOutput; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    ++p;
    bool left = false;
    char fill = ' ';
    for (; *p == '-' || *p == '0' || *p == '#'; ++p) {
      if (*p == '-') left = true;
      if (*p == '0') fill = '0';
    }
    int width = 0;
    while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
    int precision = -1;
    if (*p == '.') {
      ++p;
      precision = 0;
      while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
    }
    bool is_long = false;
    if (*p == 'l' || *p == 'h') is_long = *p++ == 'l';
    if (!*p) break;
    std::string body;
    switch (*p) {
      case 'd':
      case 'i': {
        long v = is_long ? va_arg(args, long) : va_arg(args, int);
        // 'l' is 32 bits on the platform, so the value wraps as it would there.
        int v32 = static_cast<int>(v);
        unsigned long long mag = v32 < 0 ? -static_cast<long long>(v32) : v32;
        body = digits(mag, 10, false);
        if (precision >= 0 && static_cast<int>(body.size()) < precision)
          body.insert(0, precision - body.size(), '0');
        if (v32 < 0) body.insert(body.begin(), '-');
        pad(out, body, width, left, precision >= 0 ? ' ' : fill, true);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        unsigned long v = is_long ? va_arg(args, unsigned long) : va_arg(args, unsigned int);
        body = digits(static_cast<unsigned int>(v), *p == 'u' ? 10 : 16, *p == 'X');
        if (precision >= 0 && static_cast<int>(body.size()) < precision)
          body.insert(0, precision - body.size(), '0');
        pad(out, body, width, left, precision >= 0 ? ' ' : fill, false);
        break;
      }
      case 'c':
        body = std::string(1, static_cast<char>(va_arg(args, int)));
        pad(out, body, width, left, ' ', false);
        break;
      case 's': {
        const char* s = va_arg(args, const char*);
        body = s ? s : "(null)";
        if (precision >= 0 && static_cast<int>(body.size()) > precision) body.resize(precision);
        pad(out, body, width, left, ' ', false);
        break;
      }
      case '%':
        out += '%';
        break;
      default:
        out += *p;
        break;
    }
  }
  va_end(args);
  if (out.size() > kMaxOutput - 1) out.resize(kMaxOutput - 1);
  std::memcpy(buffer, out.c_str(), out.size() + 1);
  return static_cast<int>(out.size());
}

int lstrlenA(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

LPSTR lstrcpyA(LPSTR dst, LPCSTR src) {
  if (!dst || !src) return nullptr;
  return std::strcpy(dst, src);
}

LPSTR lstrcpynA(LPSTR dst, LPCSTR src, int max) {
  if (!dst || !src || max <= 0) return dst;
  int i = 0;
  for (; i < max - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

LPSTR lstrcatA(LPSTR dst, LPCSTR src) {
  if (!dst || !src) return nullptr;
  return std::strcat(dst, src);
}

int lstrcmpA(LPCSTR a, LPCSTR b) {
  int r = std::strcmp(a ? a : "", b ? b : "");
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int lstrcmpiA(LPCSTR a, LPCSTR b) {
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a ? a : "");
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b ? b : "");
  for (;; ++x, ++y) {
    int cx = lower(*x), cy = lower(*y);
    if (cx != cy) return cx < cy ? -1 : 1;
    if (!cx) return 0;
  }
}
