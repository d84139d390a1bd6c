// Window and client rectangles, positioning, monitors, work areas and system
// metrics.
#include "base/errors.h"
#include "windows/detail/window_realisation.h"

using namespace lumatap::win32::detail;

namespace {

// Works out positions and sizes from the rectangle stored in each Window, and takes monitor data
// from GDK. A top-level rectangle is in screen coordinates and includes the caption; a child's is
// relative to its parent's client area, so the offsets are added up along the parents to reach the
// screen. Changes of rectangle go through SetWindowPos, which stores the new one, moves the
// widgets and then sends WM_MOVE and WM_SIZE.
POINT client_origin(Window* w) {
  if (is_top(w)) return POINT{w->rect.left, w->rect.top + caption_height_of(w)};
  Window* p = find(w->parent);
  POINT o = p ? client_origin(p) : POINT{0, 0};
  return POINT{o.x + w->rect.left, o.y + w->rect.top};
}

// An index out of range, such as the -1 from primary_index, gives null.
GdkMonitor* monitor_at(int index) {
  ensure_gtk();
  GdkDisplay* d = gdk_display_get_default();
  return d ? gdk_display_get_monitor(d, index) : nullptr;
}

int primary_index() {
  ensure_gtk();
  GdkDisplay* d = gdk_display_get_default();
  if (!d) return -1;
  int n = gdk_display_get_n_monitors(d);
  for (int i = 0; i < n; ++i)
    if (gdk_monitor_is_primary(gdk_display_get_monitor(d, i))) return i;
  // GDK need not mark any monitor as primary; the first one then stands in.
  return n > 0 ? 0 : -1;
}

// Monitor 0 becomes handle 1, which leaves null free to mean no monitor. GetMonitorInfoA takes the
// one off again.
HMONITOR handle_of(int index) { return index < 0 ? nullptr : reinterpret_cast<HMONITOR>(index + 1); }

RECT to_rect(const GdkRectangle& g) { return RECT{g.x, g.y, g.x + g.width, g.y + g.height}; }

int index_at(POINT p, DWORD flags) {
  ensure_gtk();
  GdkDisplay* d = gdk_display_get_default();
  if (!d) return -1;
  int n = gdk_display_get_n_monitors(d);
  for (int i = 0; i < n; ++i) {
    GdkRectangle g;
    gdk_monitor_get_geometry(gdk_display_get_monitor(d, i), &g);
    // Right and bottom edges are exclusive: on a monitor 1920 wide at x = 0, a point at x = 1920
    // belongs to the neighbour.
    if (p.x >= g.x && p.x < g.x + g.width && p.y >= g.y && p.y < g.y + g.height) return i;
  }
  if (flags == MONITOR_DEFAULTTONULL) return -1;
  if (flags == MONITOR_DEFAULTTOPRIMARY) return primary_index();
  // For a point outside the monitors GDK picks a nearby one; the loop turns its pointer back into
  // an index.
  GdkMonitor* m = gdk_display_get_monitor_at_point(d, p.x, p.y);
  for (int i = 0; i < n; ++i)
    if (gdk_display_get_monitor(d, i) == m) return i;
  return primary_index();
}

void send_size_if_changed(HWND hwnd, LONG old_w, LONG old_h) {
  RECT c;
  GetClientRect(hwnd, &c);
  if (c.right == old_w && c.bottom == old_h) return;
  Window* w = find(hwnd);
  WPARAM kind = w && w->iconic ? SIZE_MINIMIZED : SIZE_RESTORED;
  SendMessageA(hwnd, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(c.right), static_cast<WORD>(c.bottom)));
}

}  // namespace

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
  Window* w = find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT before_client;
  // Must be read before w->rect changes, as send_size_if_changed compares the new client size with
  // this one.
  GetClientRect(hwnd, &before_client);
  RECT r = w->rect;
  if (!(flags & SWP_NOMOVE)) {
    LONG width = r.right - r.left, height = r.bottom - r.top;
    // A move keeps the size: {10, 10, 110, 60} moved to 50, 20 becomes {50, 20, 150, 70}. A resize
    // then counts from the new corner.
    r = RECT{x, y, x + width, y + height};
  }
  if (!(flags & SWP_NOSIZE)) {
    r.right = r.left + std::max(0, cx);
    r.bottom = r.top + std::max(0, cy);
  }
  bool moved = r.left != w->rect.left || r.top != w->rect.top;
  w->rect = r;
  if (is_top(w)) {
    // The program's position now counts, so later configure events must not overwrite w->rect.
    w->gtk->accept_wm_moves = false;
    apply_top_geometry(w);
  } else {
    Window* p = find(w->parent);
    if (p && p->gtk->client) gtk_layout_move(GTK_LAYOUT(p->gtk->client), w->gtk->widget, r.left, r.top);
    int width = r.right - r.left, height = r.bottom - r.top;
    gtk_widget_set_size_request(w->gtk->widget, width, height);
    // The outer request does not change the layout's own scrollable size, which is set separately.
    if (GTK_IS_LAYOUT(w->gtk->widget)) gtk_layout_set_size(GTK_LAYOUT(w->gtk->widget), width, height);
  }
  if (moved) {
    // WM_MOVE carries the origin of the client area: on the screen and below the caption for a
    // top-level window, relative to the parent for a child. The casts keep the low 16 bits, so -5
    // travels as 0xFFFB.
    POINT o = client_origin(w);
    if (!is_top(w)) o = POINT{r.left, r.top};
    SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(o.x), static_cast<WORD>(o.y)));
  }
  // The WM_MOVE handler may have destroyed the window, so the handle is looked up again and w is
  // not used from here on.
  if (find(hwnd)) send_size_if_changed(hwnd, before_client.right, before_client.bottom);
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  Window* w = find(hwnd);
  if (!w || !rect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  LONG width = w->rect.right - w->rect.left;
  // A top-level window 200 by 150 with a caption of 22 has a client area of 200 by 128. Heights
  // below the caption's end up as 0.
  LONG height = w->rect.bottom - w->rect.top - (is_top(w) ? caption_height_of(w) : 0);
  *rect = RECT{0, 0, std::max<LONG>(0, width), std::max<LONG>(0, height)};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  Window* w = find(hwnd);
  if (!w || !rect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (is_top(w)) {
    *rect = w->rect;
    return TRUE;
  }
  // A child has no caption to add, so its client origin is also its top left corner on the screen.
  POINT o = client_origin(w);
  *rect = RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
  return TRUE;
}

// For a top-level window at 100, 50 with a caption of 22, the point 0, 0 becomes 100, 72.
// ScreenToClient subtracts the same origin and so undoes this exactly.
BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  Window* w = find(hwnd);
  if (!w || !point) return FALSE;
  POINT o = client_origin(w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  Window* w = find(hwnd);
  if (!w || !point) return FALSE;
  POINT o = client_origin(w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
      GdkMonitor* m = monitor_at(primary_index());
      if (!m) return 0;
      GdkRectangle g;
      gdk_monitor_get_geometry(m, &g);
      return index == SM_CXSCREEN ? g.width : g.height;
    }
    case SM_CYCAPTION:
      return lumatap::win32::caption_height();
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 0;  // the layer's windows have no frame around the client area
    case SM_CXICON:
    case SM_CYICON:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CMONITORS: {
      ensure_gtk();
      GdkDisplay* d = gdk_display_get_default();
      return d ? gdk_display_get_n_monitors(d) : 0;
    }
    default:
      return 0;
  }
}

BOOL SystemParametersInfoA(UINT action, UINT, PVOID pvparam, UINT) {
  if (action != SPI_GETWORKAREA || !pvparam) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The size must be filled in, or GetMonitorInfoA refuses the structure.
  MONITORINFO info{sizeof(MONITORINFO), {}, {}, 0};
  if (!GetMonitorInfoA(handle_of(primary_index()), &info)) return FALSE;
  *static_cast<RECT*>(pvparam) = info.rcWork;
  return TRUE;
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) { return handle_of(index_at(point, flags)); }

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  RECT r;
  if (!GetWindowRect(hwnd, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : handle_of(primary_index());
  // The window's centre decides which monitor it belongs to when it spans several.
  return MonitorFromPoint(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, flags);
}

BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
  if (!monitor || !info || info->cbSize < sizeof(MONITORINFO)) return FALSE;
  int index = static_cast<int>(reinterpret_cast<ULONG_PTR>(monitor)) - 1;
  GdkMonitor* m = monitor_at(index);
  if (!m) return FALSE;
  GdkRectangle g, work;
  gdk_monitor_get_geometry(m, &g);
  gdk_monitor_get_workarea(m, &work);
  info->rcMonitor = to_rect(g);
  info->rcWork = to_rect(work);
  info->dwFlags = index == primary_index() ? MONITORINFOF_PRIMARY : 0;
  return TRUE;
}

namespace lumatap::win32 {

void center_in_work_area(HWND hwnd) {
  RECT r;
  if (!GetWindowRect(hwnd, &r)) return;
  MONITORINFO info{sizeof(MONITORINFO), {}, {}, 0};
  if (!GetMonitorInfoA(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info)) return;
  const RECT& a = info.rcWork;
  LONG width = r.right - r.left, height = r.bottom - r.top;
  LONG x = a.left + ((a.right - a.left) - width) / 2;
  LONG y = a.top + ((a.bottom - a.top) - height) / 2;
  if (x + width > a.right) x = a.right - width;
  if (y + height > a.bottom) y = a.bottom - height;
  // Left and top are checked last so that they win for a window larger than the work area. With an
  // area from 0 to 1000 and a width of 1200, x goes from -100 to -200 and then to 0, which keeps
  // the top left corner in view.
  if (x < a.left) x = a.left;
  if (y < a.top) y = a.top;
  SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace lumatap::win32
