#include "text/detail/codepage.h"

#include <iconv.h>

#include <cstring>
#include <memory>

namespace lumatap::codepage {
namespace {

// 0x80-0x9F of 1252; the rest of the page is Latin-1. The five holes map to the
// C1 controls of the same value, as the platform does.
constexpr char16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

struct Iconv {
  iconv_t cd;
  explicit Iconv(const char* to, const char* from) : cd(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
  // Converts in one go; returns the number of output bytes, or -1.
  int run(const char* in, size_t in_len, char* out, size_t out_cap) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    char* dst = out;
    size_t left = in_len;
    size_t room = out_cap;
    if (iconv(cd, &src, &left, &dst, &room) == static_cast<size_t>(-1) || left != 0) return -1;
    if (iconv(cd, nullptr, nullptr, &dst, &room) == static_cast<size_t>(-1)) return -1;
    return static_cast<int>(dst - out);
  }
  // One character's bytes to one UTF-16 unit, or kNoChar.
  char16_t decode(const char* bytes, size_t n) {
    char out[8];
    if (run(bytes, n, out, sizeof out) != 2) return kNoChar;
    char16_t u =
        static_cast<char16_t>(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
    return u >= 0xD800 && u <= 0xDFFF ? kNoChar : u;
  }
};

const char* iconv_name(UINT id) {
  switch (id) {
    case 932:
      return "CP932";
    case 936:
      return "CP936";
    case 950:
      return "CP950";
    case 437:
      return "CP437";
    default:
      return nullptr;
  }
}

void add_reverse(Table& t, char16_t u, std::uint16_t bytes) {
  if (u == kNoChar || u == 0) return;
  if (t.reverse[u] == kNoBytes) t.reverse[u] = bytes;
}

std::unique_ptr<Table> build_1252() {
  auto t = std::make_unique<Table>();
  t->id = 1252;
  t->reverse.assign(0x10000, kNoBytes);
  for (int b = 0; b < 256; ++b) {
    t->single[b] = b >= 0x80 && b < 0xA0 ? k1252High[b - 0x80] : static_cast<char16_t>(b);
    add_reverse(*t, t->single[b], static_cast<std::uint16_t>(b));
  }
  return t;
}

std::unique_ptr<Table> build_iconv(UINT id) {
  Iconv dec("UTF-16LE", iconv_name(id));
  if (!dec.ok()) return nullptr;
  auto t = std::make_unique<Table>();
  t->id = id;
  t->reverse.assign(0x10000, kNoBytes);
  t->dbcs = id != 437;
  for (int b = 0; b < 256; ++b) t->lead[b] = is_lead_byte(id, static_cast<BYTE>(b));
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    t->single[b] = b == 0 ? u'\0' : t->lead[b] ? kNoChar : dec.decode(&c, 1);
    add_reverse(*t, t->single[b], static_cast<std::uint16_t>(b));
  }
  if (!t->dbcs) return t;

  t->pair.assign(0x10000, kNoChar);
  // Some characters have two encodings; ask the encoder which one it prefers
  // instead of guessing from byte order.
  Iconv enc(iconv_name(id), "UTF-16LE");
  for (int lead = 0x81; lead < 256; ++lead) {
    if (!t->lead[lead]) continue;
    for (int trail = 1; trail < 256; ++trail) {
      char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      char16_t u = dec.decode(bytes, 2);
      std::uint16_t code = static_cast<std::uint16_t>(lead << 8 | trail);
      t->pair[code] = u;
      if (u == kNoChar) continue;
      if (t->reverse[u] == kNoBytes) {
        t->reverse[u] = code;
      } else if (enc.ok()) {
        char in[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
        char out[4];
        if (enc.run(in, 2, out, sizeof out) == 2) {
          std::uint16_t preferred = static_cast<std::uint16_t>(static_cast<unsigned char>(out[0]) << 8 |
                                                               static_cast<unsigned char>(out[1]));
          if (preferred == code) t->reverse[u] = code;
        }
      }
    }
  }
  return t;
}

template <UINT Id>
const Table* cached() {
  static const std::unique_ptr<Table> t = Id == 1252 ? build_1252() : build_iconv(Id);
  return t.get();
}

}  // namespace

const Table* table(UINT code_page) {
  switch (code_page) {
    case 1252:
      return cached<1252>();
    case 932:
      return cached<932>();
    case 936:
      return cached<936>();
    case 950:
      return cached<950>();
    case 437:
      return cached<437>();
    default:
      return nullptr;
  }
}

bool is_lead_byte(UINT code_page, BYTE b) {
  switch (code_page) {
    case 932:
      return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 950:
      return b >= 0x81 && b <= 0xFE;
    default:
      return false;
  }
}

}  // namespace lumatap::codepage
