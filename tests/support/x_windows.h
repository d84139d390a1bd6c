// The windows of a private display as the X server sees them (through
// xdotool and xwininfo, started without a shell).
#pragma once
#include <string>
#include <vector>

namespace lumatap::test {

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Geometry&) const = default;
};

struct WindowQuery {
  // Regular expressions, as xdotool takes them; empty: any. Find by class
  // where the caption is translated.
  std::string class_name{};  // the instance part of WM_CLASS, "brisklet.exe"
  std::string caption{};     // WM_NAME
  int pid = 0;             // _NET_WM_PID; 0: any process
  bool only_viewable = true;
};

// The matching windows, oldest first ("" entries never).
std::vector<std::string> find_windows(const WindowQuery& query);
// The biggest matching window: GTK gives each program a small unmapped
// leader window of the same class and name besides the real ones. "" when none.
std::string find_window(const WindowQuery& query);
// Position and size of a window on the screen; all zero when it is gone.
Geometry geometry(const std::string& window);
bool viewable(const std::string& window);
// Its caption (WM_NAME).
std::string window_name(const std::string& window);
// The window that has the keyboard focus, as an id xdotool prints.
std::string focused_window();

}  // namespace lumatap::test
