/*
 * Asks the X server itself about a GDK window instead of reading GTK's own flags. shown_with_focus
 * goes over GDK's connection, while a DisplayWatch opens a second one to the same display and
 * keeps it with the window's id until its destructor closes it. Call ok() first, because the other
 * queries hand the display to Xlib without testing it. configures() drains the event queue, so
 * each report is returned once.
 */
#include "windows/tests/window_test_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

namespace lumatap::win32::test {

bool shown_with_focus(GdkWindow* top) {
  Display* display = gdk_x11_display_get_xdisplay(gdk_window_get_display(top));
  Window window = gdk_x11_window_get_xid(top);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  return focus == window;
}

struct DisplayWatch::Connection {
  Display* display = nullptr;
  Window window = 0;
};

DisplayWatch::DisplayWatch(GdkWindow* top) : c_(std::make_unique<Connection>()) {
  c_->display = XOpenDisplay(gdk_display_get_name(gdk_window_get_display(top)));
  c_->window = gdk_x11_window_get_xid(top);
  if (!c_->display) return;
  // Event masks are kept per client, so this selection leaves GDK's own untouched. The sync makes
  // the server process it before the constructor returns, so later configures are reported.
  XSelectInput(c_->display, c_->window, StructureNotifyMask);
  XSync(c_->display, False);
}

DisplayWatch::~DisplayWatch() {
  if (c_->display) XCloseDisplay(c_->display);
}

bool DisplayWatch::ok() const { return c_->display != nullptr; }

ScreenGeometry DisplayWatch::now() const {
  Window root = 0, child = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  XGetGeometry(c_->display, c_->window, &root, &x, &y, &w, &h, &border, &depth);
  // XGetGeometry gives x and y relative to the parent window; translating the window's own origin
  // to the root replaces them with screen coordinates.
  XTranslateCoordinates(c_->display, c_->window, root, 0, 0, &x, &y, &child);
  return ScreenGeometry{x, y, static_cast<int>(w), static_cast<int>(h)};
}

bool DisplayWatch::size_fixed_at(int width, int height) const {
  XSizeHints hints{};
  long supplied = 0;
  if (!XGetWMNormalHints(c_->display, c_->window, &hints, &supplied)) return false;
  return (hints.flags & PMinSize) && (hints.flags & PMaxSize) && hints.min_width == width &&
         hints.max_width == width && hints.min_height == height && hints.max_height == height;
}

std::vector<ScreenGeometry> DisplayWatch::configures() {
  std::vector<ScreenGeometry> out;
  // The round trip brings in the events the server has already sent, so the loop can stop when
  // nothing is pending.
  XSync(c_->display, False);
  while (XPending(c_->display)) {
    XEvent e;
    XNextEvent(c_->display, &e);
    if (e.type == ConfigureNotify && e.xconfigure.window == c_->window)
      out.push_back(ScreenGeometry{e.xconfigure.x, e.xconfigure.y, e.xconfigure.width, e.xconfigure.height});
  }
  return out;
}

}  // namespace lumatap::win32::test
