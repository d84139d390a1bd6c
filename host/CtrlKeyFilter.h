// The dialog's Ctrl filter: with Ctrl held, only the key-downs of copy,
// paste and cut reach the browser. It follows the key messages that pass
// through the dialog, not the live keyboard.
#pragma once
#include "windows/messages.h"

namespace brisklet {

struct CtrlKeyFilter {
  bool ctrl_held = false;
  // True when the message is consumed (never translated or dispatched).
  bool Consumes(const MSG& msg);
};

// The one filter of the program's dialog.
CtrlKeyFilter& ctrl_key_filter();

// Copy, paste and cut: the Ctrl combinations the browser may see.
inline bool IsClipboardKey(WPARAM key) { return key == 'C' || key == 'V' || key == 'X'; }

}  // namespace brisklet
