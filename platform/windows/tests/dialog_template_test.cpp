/*
 * Checks parse_dialog_template and parse_dialog_init against records that the builder header
 * writes byte by byte. One description, viewer_dialog, feeds both the extended and the old layout,
 * so the parsed fields can be compared with known input. Other tests damage such bytes by cutting
 * them, raising the item count or leaving out a terminator. A template that can't be read whole is
 * refused, while a cut dialog-init record still yields the entries before the cut. The tests here
 * create no windows.
 */
#include "windows/dialog_template.h"

#include <gtest/gtest.h>

#include "windows/controls.h"
#include "windows/dialog.h"
#include "windows/listview.h"
#include "windows/tests/dialog_template_test_builder.h"

namespace {

using namespace lumatap::win32;
using namespace lumatap::win32::test;

// Widens each char to one UTF-16 unit, which is right for the ASCII names used here.
std::u16string u16(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

// The information viewer's main dialog, as its resource file describes it.
DialogSpec viewer_dialog() {
  DialogSpec d;
  d.style = WS_VISIBLE | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  d.ex_style = WS_EX_APPWINDOW;
  d.cx = 185;
  d.cy = 223;
  d.title = "Probelet";
  DWORD list = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT;
  // Between them the items cover a class given by ordinal and by name, a title that is text, an
  // ordinal or absent, an id of all ones, and creation data.
  d.items = {
      {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
       0,
       73,
       202,
       50,
       14,
       1005,
       WORD(0x80),
       "Refresh",
       {}},
      {WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 128, 202, 50, 14, 1, WORD(0x80), "Close", {}},
      {WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 7, 7, 42, 8, 0xFFFFFFFF, WORD(0x82), "System Info.:", {}},
      {list, 0, 7, 16, 171, 53, 1001, "SysListView32", std::monostate{}, {}},
      {list, 0, 7, 82, 171, 53, 1002, "SysListView32", std::monostate{}, {}},
      {WS_CHILD | WS_VISIBLE | SS_ICON, 0, 11, 17, 20, 20, 0xFFFFFFFF, WORD(0x82), WORD(128), {0xAB, 0xCD}},
  };
  return d;
}

TEST(DialogTemplate, ReadsTheExtendedLayout) {
  auto bytes = build_ex(viewer_dialog());
  auto t = parse_dialog_template(bytes.data(), bytes.size());
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->extended);
  EXPECT_EQ(t->style,
            static_cast<DWORD>(WS_VISIBLE | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT));
  EXPECT_EQ(t->ex_style, static_cast<DWORD>(WS_EX_APPWINDOW));
  EXPECT_EQ(t->cx, 185);
  EXPECT_EQ(t->cy, 223);
  EXPECT_EQ(t->title, u16("Probelet"));
  EXPECT_TRUE(t->has_font);
  EXPECT_EQ(t->point_size, 8);
  EXPECT_EQ(t->weight, 400);
  EXPECT_EQ(t->charset, 1);
  EXPECT_EQ(t->typeface, u16("MS Sans Serif"));
  ASSERT_EQ(t->items.size(), 6u);

  const auto& refresh = t->items[0];
  EXPECT_EQ(refresh.id, 1005u);
  EXPECT_EQ(refresh.x, 73);
  EXPECT_EQ(refresh.y, 202);
  EXPECT_EQ(refresh.cx, 50);
  EXPECT_EQ(refresh.cy, 14);
  // The builder wrote this class as the ordinal 0x80, which predefined_class_name turns into
  // "Button".
  EXPECT_TRUE(refresh.window_class.is_ordinal);
  EXPECT_EQ(predefined_class_name(refresh.window_class.ordinal), "Button");
  EXPECT_EQ(refresh.title.text, u16("Refresh"));
  EXPECT_EQ(refresh.style & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON));

  EXPECT_EQ(t->items[2].id, 0xFFFFFFFFu);
  EXPECT_FALSE(t->items[3].window_class.is_ordinal);
  EXPECT_EQ(t->items[3].window_class.text, u16("SysListView32"));
  EXPECT_FALSE(t->items[3].title.present);

  const auto& icon = t->items[5];
  EXPECT_TRUE(icon.title.is_ordinal);
  EXPECT_EQ(icon.title.ordinal, 128);
  EXPECT_EQ(icon.creation_data, (std::vector<BYTE>{0xAB, 0xCD}));
}

TEST(DialogTemplate, ReadsTheOldLayout) {
  DialogSpec d = viewer_dialog();
  auto bytes = build_old(d);
  auto t = parse_dialog_template(bytes.data(), bytes.size());
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->extended);
  EXPECT_EQ(t->style, d.style);
  EXPECT_EQ(t->typeface, u16("MS Sans Serif"));
  ASSERT_EQ(t->items.size(), d.items.size());
  for (size_t i = 0; i < d.items.size(); ++i) {
    EXPECT_EQ(t->items[i].x, d.items[i].x) << i;
    EXPECT_EQ(t->items[i].cy, d.items[i].cy) << i;
    // The old layout keeps ids in 16 bits, so 0xFFFFFFFF comes back as 0xFFFF.
    EXPECT_EQ(t->items[i].id, d.items[i].id & 0xFFFF) << i;
    // The icon's two data bytes are stored there with a count of 4, so the parser has to take the
    // two bytes of the count word off again.
    EXPECT_EQ(t->items[i].creation_data, d.items[i].extra) << i;
  }
}

// Without DS_SETFONT no font block is written. A parser that read one anyway would take item bytes
// for it and lose its place.
TEST(DialogTemplate, NoFontWithoutSetFont) {
  DialogSpec d;
  d.style = WS_POPUP | WS_CAPTION;
  d.title = "x";
  d.items = {{WS_CHILD, 0, 1, 2, 3, 4, 7, WORD(0x80), "b", {}}};
  for (auto bytes : {build_ex(d), build_old(d)}) {
    auto t = parse_dialog_template(bytes.data(), bytes.size());
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->has_font);
    ASSERT_EQ(t->items.size(), 1u);
    EXPECT_EQ(t->items[0].id, 7u);
  }
}

// Every cut through a template must be refused, never over-read.
TEST(DialogTemplate, RefusesEveryTruncation) {
  for (auto bytes : {build_ex(viewer_dialog()), build_old(viewer_dialog())}) {
    // The last item ends with its (empty) data count; anything shorter lacks it.
    for (size_t n = 0; n < bytes.size(); ++n) {
      // Copying the prefix into a vector of its own means a read past the cut leaves the storage
      // instead of landing in the rest of the template. The first round passes a length of 0.
      std::vector<BYTE> cut(bytes.begin(), bytes.begin() + n);
      EXPECT_FALSE(parse_dialog_template(cut.data(), cut.size())) << "length " << n;
    }
  }
}

TEST(DialogTemplate, RefusesMoreItemsThanPresent) {
  auto bytes = build_ex(viewer_dialog());
  // The version and signature words take 4 bytes and the three double words after them 12, so the
  // count starts at offset 16. Its low byte goes from 6 to 7.
  bytes[16] = 7;  // cDlgItems, one more than written
  EXPECT_FALSE(parse_dialog_template(bytes.data(), bytes.size()));
}

TEST(DialogTemplate, UnterminatedTitleIsRefused) {
  Writer w;
  w.word(1);
  w.word(0xFFFF);
  for (int i = 0; i < 3; ++i) w.dword(0);
  w.word(0);
  for (int i = 0; i < 4; ++i) w.word(0);
  w.word(0);
  w.word(0);
  w.word('a');  // title without its zero, then the end
  EXPECT_FALSE(parse_dialog_template(w.bytes.data(), w.bytes.size()));
}

TEST(DialogInit, ReadsEntriesUntilTheZeroId) {
  std::vector<BYTE> state(160, 0x5A);
  auto bytes = build_init({{1000, 0x0376, state}, {1001, 0x0401, {1, 2, 3}}});
  // These bytes read as id 0x03E8 (1000) and message 0x0376, so a parser that went on past the
  // zero id would run into what looks like a third entry.
  bytes.insert(bytes.end(), {0xE8, 0x03, 0x76, 0x03});  // after the terminator: ignored
  auto entries = parse_dialog_init(bytes.data(), bytes.size());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].control_id, 1000);
  EXPECT_EQ(entries[0].message, 0x0376);
  EXPECT_EQ(entries[0].data, state);
  EXPECT_EQ(entries[1].data, (std::vector<BYTE>{1, 2, 3}));
}

TEST(DialogInit, DropsAnEntryThatRunsPastTheEnd) {
  auto bytes = build_init({{1000, 0x0376, {9, 9}}, {1001, 0x0376, std::vector<BYTE>(40, 1)}});
  // The cut takes the closing zero word and ten data bytes, so the second entry announces 40 bytes
  // and has 30.
  bytes.resize(bytes.size() - 12);  // cut into the second entry's data
  auto entries = parse_dialog_init(bytes.data(), bytes.size());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].control_id, 1000);
}

}  // namespace
