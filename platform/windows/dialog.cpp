// The dialog manager: dialogs from templates, the dialog procedure's
// default handling, the modal loop and the dialog keys.
#include "windows/dialog.h"

#include <strings.h>

#include <cstring>

#include "base/errors.h"
#include "text/text.h"
#include "windows/detail/dialog_state.h"
#include "windows/detail/window_internal.h"

using namespace lumatap::win32;
using namespace lumatap::win32::detail;

namespace {

// Enter without a default button is the OK command.
constexpr WORD kNoDefaultCommand = IDOK;

std::string ansi_of(const std::u16string& s) { return lumatap::wide_to_ansi(s); }

// a * b / c, rounded half away from zero; -1 when c is 0.
int mul_div(int a, int b, int c) {
  if (c == 0) return -1;
  long long p = static_cast<long long>(a) * b;
  long long half = (c > 0 ? c : -c) / 2;
  bool negative = (p < 0) != (c < 0);
  long long ap = p < 0 ? -p : p;
  long long ac = c < 0 ? -c : c;
  long long q = (ap + half) / ac;
  return static_cast<int>(negative ? -q : q);
}

RECT dialog_units_to_pixels(int x, int y, int cx, int cy) {
  int px = mul_div(x, 6, 4), py = mul_div(y, 13, 8);
  return RECT{px, py, px + mul_div(cx, 6, 4), py + mul_div(cy, 13, 8)};
}

bool is_push_button(Window* c) {
  if (!c || strcasecmp(c->class_name.c_str(), "Button") != 0) return false;
  DWORD type = c->style & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

HWND first_tab_stop(HWND dialog) { return GetNextDlgTabItem(dialog, nullptr, FALSE); }

HWND create_dialog(HINSTANCE instance, const void* bytes, size_t size, const void* init, size_t init_size,
                   HWND parent, DLGPROC proc, LPARAM param, bool modal) {
  auto t = parse_dialog_template(bytes, size);
  if (!t) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  auto init_entries = parse_dialog_init(init, init_size);
  RECT client = dialog_units_to_pixels(t->x, t->y, t->cx, t->cy);
  HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
  int caption = (t->style & WS_CAPTION) == WS_CAPTION ? caption_height() : 0;
  LONG width = client.right - client.left, height = client.bottom - client.top + caption;
  RECT rect;
  if (t->style & WS_CHILD) {
    rect = RECT{client.left, client.top, client.left + width, client.top + height};
  } else {
    POINT origin{client.left, client.top};
    if (owner && !(t->style & DS_ABSALIGN)) ClientToScreen(owner, &origin);
    rect = RECT{origin.x, origin.y, origin.x + width, origin.y + height};
  }
  std::string title = ansi_of(t->title);
  HWND dialog;
  if (t->style & WS_CHILD) {
    // Child dialogs are not used by the programs; refuse rather than half-support them.
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  dialog = create_top("#32770", title, t->style & ~WS_VISIBLE, t->ex_style, rect, owner, instance,
                      DefDlgProcA, true, nullptr);
  if (!dialog) return nullptr;
  SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  // A dialog without a position of its own opens centred in the work area.
  if ((t->style & (DS_CENTER | DS_CENTERMOUSE)) || (t->x == 0 && t->y == 0)) center_in_work_area(dialog);

  for (const auto& item : t->items) {
    if (!IsWindow(dialog)) return nullptr;
    ChildWindowDesc desc;
    if (item.window_class.is_ordinal)
      desc.class_name = predefined_class_name(item.window_class.ordinal);
    else
      desc.class_name = ansi_of(item.window_class.text);
    if (item.title.is_ordinal)
      desc.title_ordinal = item.title.ordinal;
    else
      desc.text = ansi_of(item.title.text);
    desc.style = item.style | WS_CHILD;
    desc.ex_style = item.ex_style;
    desc.rect = dialog_units_to_pixels(item.x, item.y, item.cx, item.cy);
    desc.id = item.id;
    desc.instance = instance;
    desc.creation_data = item.creation_data;
    for (const auto& e : init_entries)
      if (e.control_id == static_cast<WORD>(item.id)) desc.init.push_back(e);
    // An unknown class or a refusing factory leaves the control out; the dialog still opens.
    HWND control = create_child(dialog, desc);
    Window* d = find(dialog);
    if (control && d && d->dialog->default_id == 0 && is_push_button(find(control)) &&
        (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      d->dialog->default_id = static_cast<WORD>(item.id);
  }
  if (!IsWindow(dialog)) return nullptr;
  HWND focus = first_tab_stop(dialog);
  LRESULT set_focus = SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param);
  Window* d = find(dialog);
  if (!d) return nullptr;
  if (set_focus && IsWindow(focus)) SetFocus(focus);
  if (!d->dialog->ended && (modal || (t->style & WS_VISIBLE))) ShowWindow(dialog, SW_SHOW);
  return dialog;
}

INT_PTR dialog_box(HINSTANCE instance, const void* bytes, size_t size, const void* init, size_t init_size,
                   HWND parent, DLGPROC proc, LPARAM param) {
  HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
  bool disabled_owner = false;
  if (owner && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    disabled_owner = true;
  }
  HWND dialog = create_dialog(instance, bytes, size, init, init_size, owner, proc, param, true);
  INT_PTR result = -1;
  if (dialog) {
    result = run_dialog_loop(dialog);
    if (IsWindow(dialog)) DestroyWindow(dialog);
  }
  if (disabled_owner && IsWindow(owner)) {
    EnableWindow(owner, TRUE);
    SetForegroundWindow(owner);
  }
  return result;
}

size_t unbounded_template_size(LPCDLGTEMPLATEA tmpl) {
  // In-memory templates carry no size; the parser still stops at the first
  // inconsistency, so give it the largest template the format can describe.
  return tmpl ? 1 << 20 : 0;
}

// The dialog manager's own handling, for what the dialog procedure left.
LRESULT dialog_default(Window* w, UINT msg, WPARAM wparam, LPARAM lparam, bool* handled) {
  *handled = true;
  HWND hwnd = w->hwnd;
  switch (msg) {
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) return 0;
      PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case DM_GETDEFID:
      return w->dialog && w->dialog->default_id ? MAKELRESULT(w->dialog->default_id, DC_HASDEFID) : 0;
    case DM_SETDEFID: {
      if (!w->dialog) return FALSE;  // only a dialog has a default button
      WORD old = w->dialog->default_id;
      w->dialog->default_id = static_cast<WORD>(wparam);
      if (HWND b = GetDlgItem(hwnd, old)) set_button_default(b, false);
      if (HWND b = GetDlgItem(hwnd, static_cast<int>(wparam))) set_button_default(b, true);
      return TRUE;
    }
    case WM_SETFOCUS: {
      HWND target = w->last_focus && IsWindow(w->last_focus) ? w->last_focus : first_tab_stop(hwnd);
      if (target) SetFocus(target);
      return 0;
    }
    default:
      *handled = false;
      return 0;
  }
}

}  // namespace

LRESULT DefDlgProcA(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  Window* w = find(dialog);
  if (!w) return 0;
  auto proc = reinterpret_cast<DLGPROC>(w->dialog ? w->dialog->longs[1] : 0);
  if (proc) {
    w->dialog->longs[0] = 0;
    INT_PTR r = proc(dialog, msg, wparam, lparam);
    w = find(dialog);
    if (r) {
      switch (msg) {
        case WM_INITDIALOG:
        case WM_QUERYDRAGICON:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
          return r;
        default:
          return w ? w->dialog->longs[0] : 0;
      }
    }
    if (!w) return 0;
    // FALSE: the procedure has placed the focus itself.
    if (msg == WM_INITDIALOG) return FALSE;
  }
  if (msg == WM_INITDIALOG) return TRUE;
  bool handled = false;
  LRESULT r = dialog_default(w, msg, wparam, lparam, &handled);
  return handled ? r : DefWindowProcA(dialog, msg, wparam, lparam);
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  Window* d = find(dialog);
  if (!d) return nullptr;
  const auto& kids = d->children;
  int n = static_cast<int>(kids.size());
  if (n == 0) return nullptr;
  int start = -1;
  for (int i = 0; i < n; ++i)
    if (kids[i] == control) start = i;
  for (int step = 1; step <= n; ++step) {
    int i = previous ? ((start < 0 ? n : start) - step + 2 * n) % n : (start + step + n) % n;
    Window* c = find(kids[i]);
    // The control's own style counts: the dialog itself may not be shown yet.
    if (c && (c->style & WS_TABSTOP) && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED)) return kids[i];
  }
  return control;
}

BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
  if (!msg || !msg->hwnd || !find(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    UINT vk = static_cast<UINT>(msg->wParam);
    LRESULT code = SendMessageA(msg->hwnd, WM_GETDLGCODE, vk, reinterpret_cast<LPARAM>(msg));
    if (!(code & DLGC_WANTALLKEYS)) {
      switch (vk) {
        case VK_TAB:
          if (!(code & DLGC_WANTTAB)) {
            bool back = key_with_shift(*msg);
            HWND focus = GetFocus();
            HWND next = GetNextDlgTabItem(dialog, focus == dialog ? nullptr : focus, back);
            if (next) SetFocus(next);
            drop_key_event(*msg);
            return TRUE;
          }
          break;
        case VK_RETURN: {
          int id;
          if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            id = GetDlgCtrlID(msg->hwnd);
          } else {
            LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
            id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : kNoDefaultCommand;
          }
          HWND button = GetDlgItem(dialog, id);
          drop_key_event(*msg);
          if (button && !IsWindowEnabled(button)) return TRUE;
          SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                       reinterpret_cast<LPARAM>(button));
          return TRUE;
        }
        case VK_ESCAPE: {
          HWND cancel = GetDlgItem(dialog, IDCANCEL);
          drop_key_event(*msg);
          if (cancel && !IsWindowEnabled(cancel)) return TRUE;
          SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                       reinterpret_cast<LPARAM>(cancel));
          return TRUE;
        }
        default:
          break;
      }
    }
  }
  TranslateMessage(msg);
  DispatchMessageA(msg);
  return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
  Window* d = find(dialog);
  if (!d) return nullptr;
  for (HWND c : d->children) {
    Window* w = find(c);
    if (w && static_cast<int>(w->id) == id) return c;
  }
  for (HWND c : d->children) {
    Window* w = find(c);
    if (w && static_cast<WORD>(w->id) == static_cast<WORD>(id)) return c;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = find(hwnd);
  return w && !is_top(w) ? static_cast<int>(w->id) : 0;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  if (!find(dialog) || !rect) return FALSE;
  rect->left = mul_div(rect->left, 6, 4);
  rect->right = mul_div(rect->right, 6, 4);
  rect->top = mul_div(rect->top, 13, 8);
  rect->bottom = mul_div(rect->bottom, 13, 8);
  return TRUE;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  Window* w = find(dialog);
  if (!w || !w->dialog) return FALSE;
  w->dialog->ended = true;
  w->dialog->result = result;
  // Wakes a loop that waits for messages, so it sees the end at once.
  PostMessageA(dialog, WM_NULL, 0, 0);
  return TRUE;
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA tmpl, HWND parent, DLGPROC proc,
                                LPARAM param) {
  return dialog_box(instance, tmpl, unbounded_template_size(tmpl), nullptr, 0, parent, proc, param);
}

namespace lumatap::win32 {

INT_PTR dialog_box_from_bytes(HINSTANCE instance, const void* tmpl, size_t size, const void* init,
                              size_t init_size, HWND parent, DLGPROC proc, LPARAM param) {
  return dialog_box(instance, tmpl, size, init, init_size, parent, proc, param);
}

HWND create_dialog_from_bytes(HINSTANCE instance, const void* tmpl, size_t size, const void* init,
                              size_t init_size, HWND parent, DLGPROC proc, LPARAM param) {
  return create_dialog(instance, tmpl, size, init, init_size, parent, proc, param, false);
}

INT_PTR run_dialog_loop(HWND dialog) {
  for (;;) {
    Window* w = find(dialog);
    if (!w) return 0;
    if (w->dialog && w->dialog->ended) return w->dialog->result;
    MSG msg;
    if (!take_message(&msg, nullptr, 0, 0, true)) {
      wait_for_events();
      continue;
    }
    if (msg.message == WM_QUIT) {
      // The outer loop must see the quit too.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return 0;
    }
    if (run_filter(msg)) {
      drop_key_event(msg);
      continue;
    }
    if (!IsDialogMessageA(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

}  // namespace lumatap::win32
