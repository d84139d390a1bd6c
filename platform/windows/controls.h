// Child controls: the predefined button and static classes, and the hook by
// which platform code adds control classes of its own (the browser control is
// one). Dialog templates and CreateWindowExA create controls by class name.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "base/types.h"
#include "windows/dialog_template.h"
#include "windows/window.h"

typedef struct _GtkWidget GtkWidget;

// Button styles.
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_GROUPBOX 0x00000007L
#define BS_TYPEMASK 0x0000000FL
// Static styles.
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_TYPEMASK 0x0000001FL
#define SS_NOPREFIX 0x00000080L
#define SS_CENTERIMAGE 0x00000200L
#define SS_SUNKEN 0x00001000L

namespace lumatap::win32 {

struct ControlCreateInfo {
  HWND parent = nullptr;
  int id = 0;
  RECT rect{};  // pixels, in the parent's client coordinates
  DWORD style = 0;
  DWORD ex_style = 0;
  std::string text;  // ANSI window text
  HINSTANCE instance = nullptr;
  std::vector<BYTE> creation_data;    // the template item's extra bytes
  std::vector<DialogInitEntry> init;  // dialog-init entries naming this control, in record order
};

// What a factory returns: the widget the layer places at the control's
// rectangle (it sets its size and position; the factory should not), the
// window procedure of the control (null: DefWindowProcA) and, optionally,
// the widget that takes the keyboard focus. A null widget fails the creation.
// Key messages the procedure does not consume should reach DefWindowProcA,
// which is what hands the key to the widget.
struct ControlParts {
  GtkWidget* widget = nullptr;
  WNDPROC proc = nullptr;
  GtkWidget* focus = nullptr;
};
using ControlFactory = std::function<ControlParts(HWND hwnd, const ControlCreateInfo& info)>;

// Names are matched without regard to case. Registering a name again
// replaces the factory.
void register_control_class(const std::string& name, ControlFactory factory);
void unregister_control_class(const std::string& name);

}  // namespace lumatap::win32
