#include "CtrlKeyFilter.h"

namespace brisklet {

bool CtrlKeyFilter::Consumes(const MSG& msg) {
  if (msg.message == WM_KEYDOWN) {
    if (msg.wParam == VK_CONTROL) {
      ctrl_held = true;
      return false;
    }
    return ctrl_held && !IsClipboardKey(msg.wParam);
  }
  if (msg.message == WM_KEYUP && msg.wParam == VK_CONTROL) ctrl_held = false;
  return false;
}

CtrlKeyFilter& ctrl_key_filter() {
  static CtrlKeyFilter filter;
  return filter;
}

}  // namespace brisklet
