// A top-level window as the display itself holds it, seen over a connection
// of its own, as another client would. For the window tests; kept apart from
// them because the X headers' macros clash with the test framework.
#pragma once
#include <gdk/gdk.h>

#include <memory>
#include <vector>

namespace lumatap::win32::test {

struct ScreenGeometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScreenGeometry&) const = default;
};

// Whether the display shows the window and gives it the keyboard: what
// XTEST input goes by, which GTK's own flags run ahead of.
bool shown_with_focus(GdkWindow* top);

class DisplayWatch {
 public:
  explicit DisplayWatch(GdkWindow* top);
  ~DisplayWatch();
  bool ok() const;
  // The window's rectangle on the screen now (there is no window manager's frame).
  ScreenGeometry now() const;
  // Whether the window's size hints hold it to exactly this size, as a window
  // manager would read them.
  bool size_fixed_at(int width, int height) const;
  // Every configure the display has reported for the window since the last call.
  std::vector<ScreenGeometry> configures();

 private:
  struct Connection;
  std::unique_ptr<Connection> c_;
};

}  // namespace lumatap::win32::test
