// The buttons' keys on the X display: grabbed on the root window, whatever
// modifiers are held, so a press reaches the service wherever the focus is.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "keyd/key_table.h"

struct _XDisplay;  // Xlib's display, kept out of this header

namespace lumatap::buttons::keyd {

class XKeys {
 public:
  // Opens $DISPLAY and grabs every key of the table that the keyboard
  // map has; null without a display.
  static std::unique_ptr<XKeys> open(const std::vector<KeyBinding>& table);
  ~XKeys();

  int fd() const;
  // Handles the events that have arrived; on_press gets the button id of
  // each key press.
  void dispatch(const std::function<void(int)>& on_press);
  // Key codes grabbed, with their buttons.
  const std::map<unsigned, int>& grabbed() const { return codes_; }

 private:
  XKeys() = default;
  ::_XDisplay* display_ = nullptr;
  std::map<unsigned, int> codes_;
};

}  // namespace lumatap::buttons::keyd
