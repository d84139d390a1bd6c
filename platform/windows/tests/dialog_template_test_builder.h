// Writes dialog templates byte by byte, in both layouts, for tests.
#pragma once
#include <string>
#include <variant>
#include <vector>

#include "base/types.h"

namespace lumatap::win32::test {

using NameOrOrdinal = std::variant<std::monostate, WORD, std::string>;

// Tests fill these members by position, so their order has to stay in step with the brace lists
// there.
struct ItemSpec {
  DWORD style = 0;
  DWORD ex_style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  NameOrOrdinal window_class;
  NameOrOrdinal title;
  std::vector<BYTE> extra;
};

struct DialogSpec {
  DWORD style = 0;
  DWORD ex_style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::string title;
  // The point size and the face are written only when the style has the 0x40 bit.
  WORD point = 8;
  std::string face = "MS Sans Serif";
  std::vector<ItemSpec> items;
};

class Writer {
 public:
  std::vector<BYTE> bytes;
  // Low byte first: 0x0376 is written as 76 03.
  void word(WORD v) {
    bytes.push_back(static_cast<BYTE>(v & 0xFF));
    bytes.push_back(static_cast<BYTE>(v >> 8));
  }
  void dword(DWORD v) {
    word(static_cast<WORD>(v & 0xFFFF));
    word(static_cast<WORD>(v >> 16));
  }
  // One word per ASCII character and a closing zero word; an empty string writes just the zero.
  void text(const std::string& ascii) {
    for (unsigned char c : ascii) word(c);
    word(0);
  }
  // An ordinal is written as 0xFFFF and then the number. Nothing at all becomes a single zero
  // word, the same bytes as an empty string.
  void name(const NameOrOrdinal& n) {
    if (auto* o = std::get_if<WORD>(&n)) {
      word(0xFFFF);
      word(*o);
    } else if (auto* s = std::get_if<std::string>(&n)) {
      text(*s);
    } else {
      word(0);
    }
  }
  void align4() {
    while (bytes.size() % 4) bytes.push_back(0);
  }
};

inline std::vector<BYTE> build_ex(const DialogSpec& d) {
  Writer w;
  w.word(1);
  w.word(0xFFFF);
  w.dword(0);
  // Here the extended style comes before the style; build_old writes them the other way round.
  w.dword(d.ex_style);
  w.dword(d.style);
  w.word(static_cast<WORD>(d.items.size()));
  for (short v : {d.x, d.y, d.cx, d.cy}) w.word(static_cast<WORD>(v));
  w.word(0);
  w.word(0);
  w.text(d.title);
  // Nothing else in the bytes marks the font block, so a reader has to decide by the same style
  // bit.
  if (d.style & 0x40) {
    w.word(d.point);
    w.word(400);
    w.bytes.push_back(0);
    w.bytes.push_back(1);
    w.text(d.face);
  }
  for (const auto& i : d.items) {
    // Each item starts at a multiple of four bytes from the start of the template. No padding
    // follows the last one.
    w.align4();
    w.dword(0);
    w.dword(i.ex_style);
    w.dword(i.style);
    for (short v : {i.x, i.y, i.cx, i.cy}) w.word(static_cast<WORD>(v));
    w.dword(i.id);
    w.name(i.window_class);
    w.name(i.title);
    w.word(static_cast<WORD>(i.extra.size()));
    w.bytes.insert(w.bytes.end(), i.extra.begin(), i.extra.end());
  }
  return w.bytes;
}

inline std::vector<BYTE> build_old(const DialogSpec& d) {
  Writer w;
  w.dword(d.style);
  w.dword(d.ex_style);
  w.word(static_cast<WORD>(d.items.size()));
  for (short v : {d.x, d.y, d.cx, d.cy}) w.word(static_cast<WORD>(v));
  w.word(0);
  w.word(0);
  w.text(d.title);
  if (d.style & 0x40) {
    w.word(d.point);
    w.text(d.face);
  }
  for (const auto& i : d.items) {
    w.align4();
    w.dword(i.style);
    w.dword(i.ex_style);
    for (short v : {i.x, i.y, i.cx, i.cy}) w.word(static_cast<WORD>(v));
    // Keeps the low 16 bits, all the old layout has room for.
    w.word(static_cast<WORD>(i.id));
    w.name(i.window_class);
    w.name(i.title);
    // The old layout's count includes the count word itself.
    w.word(static_cast<WORD>(i.extra.empty() ? 0 : i.extra.size() + 2));
    w.bytes.insert(w.bytes.end(), i.extra.begin(), i.extra.end());
  }
  return w.bytes;
}

// A dialog-init record: (id, message, data) entries and the closing zero.
struct InitSpec {
  WORD id;
  WORD message;
  std::vector<BYTE> data;
};
// Entries follow one another without padding. The zero word at the end stands where an id would,
// so an entry can't have the id 0.
inline std::vector<BYTE> build_init(const std::vector<InitSpec>& entries) {
  Writer w;
  for (const auto& e : entries) {
    w.word(e.id);
    w.word(e.message);
    w.dword(static_cast<DWORD>(e.data.size()));
    w.bytes.insert(w.bytes.end(), e.data.begin(), e.data.end());
  }
  w.word(0);
  return w.bytes;
}

}  // namespace lumatap::win32::test
