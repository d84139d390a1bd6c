// Window text, visibility, minimising, enabling, the active window and the
// keyboard focus.
#include "base/errors.h"
#include "windows/detail/window_realisation.h"

using namespace lumatap::win32::detail;

namespace {

// Width goes into the low word and height into the high one: a 300 by 200 client area sends 300 +
// 200 * 65536.
void send_size(HWND hwnd, WPARAM kind) {
  RECT r;
  if (!GetClientRect(hwnd, &r)) return;
  SendMessageA(hwnd, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(r.right), static_cast<WORD>(r.bottom)));
}

// The style bit is set before WM_SHOWWINDOW goes out, so a handler already sees the window as
// visible. The message is sent only on a change from hidden to shown; repeat calls still reapply
// the geometry.
void show_top(Window* w, bool activate) {
  HWND hwnd = w->hwnd;
  bool was = w->style & WS_VISIBLE;
  w->style |= WS_VISIBLE;
  if (!was) SendMessageA(hwnd, WM_SHOWWINDOW, TRUE, 0);
  // The handler may have destroyed the window, which would leave w dangling, so it is looked up
  // again by handle.
  if (!(w = find(hwnd))) return;
  apply_top_geometry(w);
  gtk_widget_show(w->gtk->widget);
  if (activate) {
    gtk_window_present(GTK_WINDOW(w->gtk->widget));
    set_active_window(hwnd);
  }
}

thread_local HWND active_top = nullptr;

}  // namespace

namespace lumatap::win32::detail {

// A destroyed window is dropped from active_top here, on the next question, so callers get a live
// handle or null. The record is per thread.
HWND active_window() {
  if (active_top && !find(active_top)) active_top = nullptr;
  return active_top;
}
void set_active_window(HWND hwnd) { active_top = hwnd; }

}  // namespace lumatap::win32::detail

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!find(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) != 0;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Emptied before the handle is checked, so an unknown window still leaves a terminated string.
  buffer[0] = 0;
  if (!find(hwnd)) return 0;
  return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, size, reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND hwnd) { return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

// Returns whether the window was visible before, not whether the call worked. A child only has its
// style bit and widget switched, without WM_SHOWWINDOW.
BOOL ShowWindow(HWND hwnd, int cmd) {
  Window* w = find(hwnd);
  if (!w) return FALSE;
  BOOL was_visible = (w->style & WS_VISIBLE) != 0;
  if (!is_top(w)) {
    if (cmd == SW_HIDE) {
      w->style &= ~WS_VISIBLE;
      gtk_widget_hide(w->gtk->widget);
    } else {
      w->style |= WS_VISIBLE;
      gtk_widget_show(w->gtk->widget);
    }
    return was_visible;
  }
  switch (cmd) {
    case SW_HIDE:
      if (was_visible) {
        w->style &= ~WS_VISIBLE;
        SendMessageA(hwnd, WM_SHOWWINDOW, FALSE, 0);
        if ((w = find(hwnd))) gtk_widget_hide(w->gtk->widget);
      }
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      if (!was_visible) show_top(w, false);
      // show_top sends a message, so w is fetched again. The iconic test keeps a second minimise
      // from sending another WM_SIZE; the flag is set first so the handler sees the new state.
      if ((w = find(hwnd)) && !w->iconic) {
        w->iconic = true;
        w->style |= WS_MINIMIZE;
        gtk_window_iconify(GTK_WINDOW(w->gtk->widget));
        send_size(hwnd, SIZE_MINIMIZED);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
      show_top(w, true);
      if ((w = find(hwnd)) && w->iconic) {
        w->iconic = false;
        w->style &= ~WS_MINIMIZE;
        gtk_window_deiconify(GTK_WINDOW(w->gtk->widget));
        send_size(hwnd, SIZE_RESTORED);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
      show_top(w, false);
      break;
    default:  // SW_SHOW, SW_SHOWMAXIMIZED: the layer's windows are never maximised
      show_top(w, true);
      break;
  }
  return was_visible;
}

BOOL IsWindowVisible(HWND hwnd) {
  // Climbs to the top window; one hidden ancestor makes the answer FALSE even if the child's own
  // bit is set. A chain that ends before a top window also counts as hidden.
  for (Window* w = find(hwnd); w; w = is_top(w) ? nullptr : find(w->parent)) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (is_top(w)) return TRUE;
  }
  return FALSE;
}

BOOL IsIconic(HWND hwnd) {
  Window* w = find(hwnd);
  return w && w->iconic;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = find(hwnd);
  if (!w) return FALSE;
  BOOL was_disabled = (w->style & WS_DISABLED) != 0;
  // Compares truth values: enabling with any nonzero value while already enabled gives 0 == 0 and
  // returns without sending WM_ENABLE.
  if (was_disabled == !enable) return was_disabled;
  if (enable)
    w->style &= ~WS_DISABLED;
  else
    w->style |= WS_DISABLED;
  if (is_top(w)) {
    gtk_widget_set_visible(w->gtk->blocker, !enable);
    // The overlay hides the blocker's own GdkWindow only at its next allocation; until then
    // that window would still take the clicks meant for the controls below.
    GdkWindow* own = gtk_widget_get_parent_window(w->gtk->blocker);
    // If the blocker has no GdkWindow apart from the toplevel's, hiding it would take the whole
    // window off the screen, hence the comparison.
    if (enable && own && own != gtk_widget_get_window(w->gtk->widget)) gdk_window_hide(own);
  } else
    gtk_widget_set_sensitive(w->gtk->widget, enable);
  SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return was_disabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = find(hwnd);
  return w && !(w->style & WS_DISABLED);
}

HWND GetActiveWindow() { return active_window(); }

BOOL SetForegroundWindow(HWND hwnd) {
  Window* top = top_of(hwnd);
  if (!top) return FALSE;
  gtk_window_present(GTK_WINDOW(top->gtk->widget));
  set_active_window(top->hwnd);
  return TRUE;
}

HWND GetFocus() {
  Window* top = find(active_window());
  if (!top) return nullptr;
  HWND focus = hwnd_of_widget(gtk_window_get_focus(GTK_WINDOW(top->gtk->widget)));
  // With no focused control inside it, the top window itself holds the focus.
  return focus && IsChild(top->hwnd, focus) ? focus : top->hwnd;
}

HWND SetFocus(HWND hwnd) {
  // Read before GTK's focus moves, since GetFocus derives its answer from GTK's focus widget.
  HWND old = GetFocus();
  if (!hwnd) {
    if (Window* top = find(active_window())) gtk_window_set_focus(GTK_WINDOW(top->gtk->widget), nullptr);
    if (old) SendMessageA(old, WM_KILLFOCUS, 0, 0);
    return old;
  }
  Window* w = find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  Window* top = top_of(hwnd);
  if (!top) return nullptr;
  if (w == top) {
    gtk_window_set_focus(GTK_WINDOW(top->gtk->widget), nullptr);
    top->last_focus = nullptr;
  } else {
    GtkWidget* fw = w->gtk->focus_widget ? w->gtk->focus_widget : w->gtk->widget;
    // A container that cannot take the focus passes it to the first control inside that can.
    if (gtk_widget_get_can_focus(fw))
      gtk_widget_grab_focus(fw);
    else
      gtk_widget_child_focus(fw, GTK_DIR_TAB_FORWARD);
    top->last_focus = hwnd;
  }
  if (active_window() != top->hwnd) {
    set_active_window(top->hwnd);
    // A hidden window becomes active without being presented, because presenting would show it.
    if (top->style & WS_VISIBLE) gtk_window_present(GTK_WINDOW(top->gtk->widget));
  }
  if (old && old != hwnd) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The WM_KILLFOCUS handler may have destroyed the new window, so it is checked again.
  if (old != hwnd && IsWindow(hwnd)) SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

// The rectangle and the erase flag are ignored: the whole client area is queued for redrawing.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) {
  Window* w = find(hwnd);
  if (!w) return FALSE;
  gtk_widget_queue_draw(w->gtk->client ? w->gtk->client : w->gtk->widget);
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return FALSE;
  // Painting happens in GTK's frame cycle, which the message loop serves.
  gtk_widget_queue_draw(w->gtk->client ? w->gtk->client : w->gtk->widget);
  return TRUE;
}
