#include "keyd/x_keys.h"

#include <X11/Xlib.h>

namespace lumatap::buttons::keyd {
namespace {

// Another client holding a key must not end the service.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::unique_ptr<XKeys> XKeys::open(const std::string& display, const std::vector<KeyBinding>& table) {
  if (display.empty()) return nullptr;
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return nullptr;
  XSetErrorHandler(ignore_errors);
  std::unique_ptr<XKeys> keys(new XKeys);
  keys->display_ = d;
  Window root = DefaultRootWindow(d);
  for (const KeyBinding& b : table) {
    KeySym sym = XStringToKeysym(b.keysym.c_str());
    if (sym == NoSymbol) continue;
    KeyCode code = XKeysymToKeycode(d, sym);
    if (code == 0 || keys->codes_.count(code)) continue;
    XGrabKey(d, code, AnyModifier, root, True, GrabModeAsync, GrabModeAsync);
    keys->codes_[code] = b.id;
  }
  XSync(d, False);
  return keys;
}

XKeys::~XKeys() {
  if (display_) XCloseDisplay(display_);
}

int XKeys::fd() const { return ConnectionNumber(display_); }

void XKeys::dispatch(const KeyEvents& on) {
  while (XPending(display_) > 0) {
    XEvent e;
    XNextEvent(display_, &e);
    if (e.type != KeyPress) continue;
    auto it = codes_.find(e.xkey.keycode);
    if (it != codes_.end()) on.pressed(it->second);
  }
}

}  // namespace lumatap::buttons::keyd
