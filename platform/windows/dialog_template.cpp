/*
 * Turns template and dialog-init bytes into plain structs by moving one bounded cursor through
 * them in layout order. The cursor's failure flag is sticky: after one short read, later reads
 * give zeros or empty values, so the parsers can read a run of fields and test ok() once. A
 * template is all or nothing, while an init list keeps the entries that were complete before the
 * damage.
 */
#include "windows/dialog_template.h"

#include <cstring>

namespace lumatap::win32 {
namespace {

constexpr DWORD kSetFont = 0x40;  // DS_SETFONT (DS_SHELLFONT includes it)

// Little-endian reader that fails instead of reading past the end.
class Reader {
 public:
  Reader(const BYTE* data, size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }

  // Returns 0 on failure, which looks like a stored zero, so only ok() tells them apart. The bytes
  // 34 12 give 0x1234.
  WORD word() {
    if (!need(2)) return 0;
    WORD v = static_cast<WORD>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  DWORD dword() {
    DWORD lo = word();
    DWORD hi = word();
    return lo | (hi << 16);
  }
  short sword() { return static_cast<short>(word()); }
  BYTE byte() {
    if (!need(1)) return 0;
    return data_[pos_++];
  }
  // Consumes the terminating zero without storing it. A failed read also ends the loop, so
  // unterminated text leaves ok() false.
  std::u16string wstring() {
    std::u16string s;
    for (;;) {
      WORD c = word();
      if (!ok_ || c == 0) break;
      s.push_back(static_cast<char16_t>(c));
    }
    return s;
  }
  // A first word of 0 means absent and 0xFFFF announces an ordinal: FFFF 0080 gives ordinal 0x80.
  // Otherwise that word is already the first character, so it is stored before the rest is read.
  TemplateName name() {
    TemplateName n;
    WORD first = word();
    if (!ok_ || first == 0) return n;
    n.present = true;
    if (first == 0xFFFF) {
      n.is_ordinal = true;
      n.ordinal = word();
      return n;
    }
    n.text.push_back(static_cast<char16_t>(first));
    n.text += wstring();
    return n;
  }
  std::vector<BYTE> bytes(size_t count) {
    std::vector<BYTE> v;
    if (!need(count)) return v;
    v.assign(data_ + pos_, data_ + pos_ + count);
    pos_ += count;
    return v;
  }
  // Items start on a DWORD boundary counted from the template's start.
  void align4() {
    // Rounds up to a multiple of 4: 18 becomes 20, and 20 stays. The clamp keeps pos_ <= size_,
    // which need() relies on.
    size_t next = (pos_ + 3) & ~static_cast<size_t>(3);
    pos_ = next <= size_ ? next : size_;
  }

 private:
  bool need(size_t n) {
    // Subtracting cannot wrap while pos_ <= size_, whereas pos_ + n could overflow for a huge
    // count.
    if (!ok_ || size_ - pos_ < n) {
      ok_ = false;
      return false;
    }
    return true;
  }
  const BYTE* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace

std::optional<DialogTemplate> parse_dialog_template(const void* data, size_t size) {
  if (!data) return std::nullopt;
  Reader r(static_cast<const BYTE*>(data), size);
  DialogTemplate t;
  WORD count = 0;
  WORD version = r.word();
  WORD signature = r.word();
  if (!r.ok()) return std::nullopt;
  if (version == 1 && signature == 0xFFFF) {
    t.extended = true;
    t.help_id = r.dword();
    t.ex_style = r.dword();
    t.style = r.dword();
  } else {
    // The old layout has no version or signature, so the two words already read are the halves of
    // its style.
    t.style = static_cast<DWORD>(version) | (static_cast<DWORD>(signature) << 16);
    t.ex_style = r.dword();
  }
  count = r.word();
  t.x = r.sword();
  t.y = r.sword();
  t.cx = r.sword();
  t.cy = r.sword();
  t.menu = r.name();
  t.window_class = r.name();
  t.title = r.wstring();
  if (t.style & kSetFont) {
    t.has_font = true;
    t.point_size = r.word();
    if (t.extended) {
      t.weight = r.word();
      t.italic = r.byte() != 0;
      t.charset = r.byte();
    }
    t.typeface = r.wstring();
  }
  if (!r.ok()) return std::nullopt;

  for (WORD i = 0; i < count; ++i) {
    r.align4();
    DialogItemTemplate item;
    // The two layouts store style and extended style in opposite order.
    if (t.extended) {
      item.help_id = r.dword();
      item.ex_style = r.dword();
      item.style = r.dword();
    } else {
      item.style = r.dword();
      item.ex_style = r.dword();
    }
    item.x = r.sword();
    item.y = r.sword();
    item.cx = r.sword();
    item.cy = r.sword();
    item.id = t.extended ? r.dword() : r.word();
    item.window_class = r.name();
    item.title = r.name();
    // For example, an old-layout count of 6 leaves 4 data bytes, while an extended count of 6
    // means 6.
    WORD extra = r.word();
    // In the old layout a non-zero count includes the count word itself.
    if (!t.extended && extra >= 2) extra = static_cast<WORD>(extra - 2);
    item.creation_data = r.bytes(extra);
    if (!r.ok()) return std::nullopt;
    t.items.push_back(std::move(item));
  }
  return t;
}

std::vector<DialogInitEntry> parse_dialog_init(const void* data, size_t size) {
  std::vector<DialogInitEntry> entries;
  if (!data) return entries;
  Reader r(static_cast<const BYTE*>(data), size);
  for (;;) {
    DialogInitEntry e;
    e.control_id = r.word();
    if (!r.ok() || e.control_id == 0) break;
    e.message = r.word();
    DWORD length = r.dword();
    if (!r.ok()) break;
    // The length is checked against the remaining bytes before the vector is filled, so a huge
    // value allocates nothing.
    e.data = r.bytes(length);
    if (!r.ok()) break;
    entries.push_back(std::move(e));
  }
  return entries;
}

std::string predefined_class_name(WORD ordinal) {
  switch (ordinal) {
    case 0x80:
      return "Button";
    case 0x81:
      return "Edit";
    case 0x82:
      return "Static";
    case 0x83:
      return "ListBox";
    case 0x84:
      return "ScrollBar";
    case 0x85:
      return "ComboBox";
    default:
      return {};
  }
}

}  // namespace lumatap::win32
