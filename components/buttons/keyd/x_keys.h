// The buttons' keys on the X display: grabbed on the root window, whatever
// modifiers are held, so a press reaches the service wherever the focus is.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "keyd/key_source.h"
#include "keyd/key_table.h"

struct _XDisplay;  // Xlib's display, kept out of this header

namespace lumatap::buttons::keyd {

class XKeys : public KeySource {
 public:
  // Opens the display and grabs every key of the table that the keyboard
  // map has; null when the display cannot be opened.
  static std::unique_ptr<XKeys> open(const std::string& display, const std::vector<KeyBinding>& table);
  ~XKeys() override;

  int fd() const override;
  // Handles the events that have arrived: the button of each key press.
  void dispatch(const KeyEvents& on) override;
  // Key codes grabbed, with their buttons.
  const std::map<unsigned, int>& grabbed() const { return codes_; }
  // The display has gone (its server ended or dropped us): the session is over.
  bool lost() const { return lost_; }

 private:
  XKeys() = default;
  static void on_connection_lost(::_XDisplay*, void* self);
  ::_XDisplay* display_ = nullptr;
  bool lost_ = false;
  std::map<unsigned, int> codes_;
};

}  // namespace lumatap::buttons::keyd
