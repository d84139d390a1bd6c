// What a window keeps for its program: class name, procedure, instance, id,
// styles, user data and a dialog's longs.
#include <algorithm>
#include <cstring>

#include "base/errors.h"
#include "windows/detail/dialog_state.h"
#include "windows/detail/window_internal.h"

using namespace lumatap::win32::detail;

// Gives a program access by index to the values its Window record holds, with a dialog's longs
// kept apart in w->dialog. SetWindowLongPtrA reads the old value through GetWindowLongPtrA before
// it writes, and returns it. The class name is cut to fit and always ends in a zero: "Button" in a
// buffer of 4 gives "But" and returns 3.
int GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
  Window* w = find(hwnd);
  if (!w || !buffer || size <= 0) return 0;
  int n = std::min<int>(size - 1, static_cast<int>(w->class_name.size()));
  std::memcpy(buffer, w->class_name.data(), n);
  buffer[n] = 0;
  return n;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  Window* w = find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(w->parent);
    case GWLP_ID:
      return static_cast<LONG_PTR>(w->id);
    case GWL_STYLE:
      return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(w->ex_style);
    case GWLP_USERDATA:
      return w->user_data;
    case DWLP_MSGRESULT:
    case DWLP_DLGPROC:
    case DWLP_USER:
      // These indices are byte offsets of 8-byte slots, so offset 16 is the third entry. Windows
      // that are no dialogs fall through to the invalid index error.
      if (w->dialog) return w->dialog->longs[index / 8];
      break;
  }
  SetLastError(1413);  // ERROR_INVALID_INDEX
  return 0;
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  Window* w = find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR old = GetWindowLongPtrA(hwnd, index);
  switch (index) {
    case GWLP_WNDPROC:
      // A null procedure is ignored, so the window keeps the one it has.
      if (value) w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE:
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_ID:
      w->id = static_cast<UINT_PTR>(value);
      return old;
    case GWL_STYLE:
      // The visible, disabled and child bits keep their present values; writing WS_VISIBLE here
      // does not mark a hidden window as shown.
      w->style = (static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_DISABLED | WS_CHILD)) |
                 (w->style & (WS_VISIBLE | WS_DISABLED | WS_CHILD));
      return old;
    case GWL_EXSTYLE:
      w->ex_style = static_cast<DWORD>(value);
      return old;
    case GWLP_USERDATA:
      w->user_data = value;
      return old;
    case DWLP_MSGRESULT:
    case DWLP_DLGPROC:
    case DWLP_USER:
      if (w->dialog) {
        w->dialog->longs[index / 8] = value;
        return old;
      }
      break;
  }
  SetLastError(1413);
  return 0;
}

// Keeps only the low 32 bits, so pointers must be read with GetWindowLongPtrA.
LONG GetWindowLongA(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrA(hwnd, index)); }

// Lets a replacement procedure pass a message on to the one that SetWindowLongPtrA returned.
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  return proc ? proc(hwnd, msg, wparam, lparam) : 0;
}
