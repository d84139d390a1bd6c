// Reader of dialog templates (the old DLGTEMPLATE and the extended
// DLGTEMPLATEEX layouts) and of dialog-init records (RT_DLGINIT), from bytes
// that may be damaged: every read is bounded and a bad template is refused.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/types.h"

namespace lumatap::win32 {

// A name-or-ordinal field: empty, a 16-bit ordinal, or a UTF-16 string.
struct TemplateName {
  bool present = false;
  bool is_ordinal = false;
  WORD ordinal = 0;
  std::u16string text;
};

struct DialogItemTemplate {
  DWORD help_id = 0;
  DWORD ex_style = 0;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;               // 16 bits in the old layout
  TemplateName window_class;  // ordinals 0x80..0x85 name the predefined classes
  TemplateName title;         // text, or an ordinal (a resource id, e.g. of an icon)
  std::vector<BYTE> creation_data;
};

struct DialogTemplate {
  bool extended = false;
  DWORD help_id = 0;
  DWORD ex_style = 0;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  TemplateName menu;
  TemplateName window_class;
  std::u16string title;
  bool has_font = false;
  WORD point_size = 0;
  WORD weight = 0;
  bool italic = false;
  BYTE charset = 0;
  std::u16string typeface;
  std::vector<DialogItemTemplate> items;
};

// Nullopt when the bytes are not a complete template; the item count in the
// header must be matched by complete items.
std::optional<DialogTemplate> parse_dialog_template(const void* data, size_t size);

// One entry of a dialog-init record: control id, message and data.
struct DialogInitEntry {
  WORD control_id = 0;
  WORD message = 0;
  std::vector<BYTE> data;
};
// Reads entries up to the terminating zero id (or the end of the bytes); an
// entry whose data would run past the end ends the list.
std::vector<DialogInitEntry> parse_dialog_init(const void* data, size_t size);

// The predefined class name for a template class ordinal ("Button",
// "Edit", "Static", "ListBox", "ScrollBar", "ComboBox"), or empty.
std::string predefined_class_name(WORD ordinal);

}  // namespace lumatap::win32
