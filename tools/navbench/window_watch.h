// The X side of the navigation timings: one top-level window of another
// client, found by its title, whose height changes are stamped the moment
// they reach us.
#pragma once
#include <X11/Xlib.h>

#include <string>

namespace navbench {

// Wall-clock milliseconds, the clock page script reads as
// performance.timeOrigin + performance.now().
double now_ms();

class WindowWatch {
 public:
  WindowWatch();  // opens $DISPLAY
  ~WindowWatch();
  WindowWatch(const WindowWatch&) = delete;
  WindowWatch& operator=(const WindowWatch&) = delete;

  bool open() const { return display_ != nullptr; }
  // Waits up to timeout_ms for a top-level window whose title contains
  // part, and starts watching it.
  bool find(const std::string& part, int timeout_ms);
  int height() const { return height_; }

  // For poll(): readable when events are waiting.
  int fd() const;
  // Reads every waiting event; the first height change since reset stamps
  // resized_at.
  void drain();
  void reset() { resized_at = 0; }
  double resized_at = 0;

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
  int height_ = 0;
};

}  // namespace navbench
