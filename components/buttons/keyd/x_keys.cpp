#include "keyd/x_keys.h"

#include <X11/Xlib.h>

namespace lumatap::buttons::keyd {
namespace {

// Another client holding a key must not end the service.
int ignore_errors(Display*, XErrorEvent*) { return 0; }
// Xlib's own handler exits; ours returns, and the exit handler below takes over.
int connection_broken(Display*) { return 0; }

}  // namespace

std::unique_ptr<XKeys> XKeys::open(const std::string& display, const std::vector<KeyBinding>& table) {
  if (display.empty()) return nullptr;
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return nullptr;
  XSetErrorHandler(ignore_errors);
  XSetIOErrorHandler(connection_broken);
  std::unique_ptr<XKeys> keys(new XKeys);
  keys->display_ = d;
  // Instead of Xlib's exit, so the service ends through its own way out.
  XSetIOErrorExitHandler(d, &XKeys::on_connection_lost, keys.get());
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
  // A lost connection is unusable; the process is about to end anyway.
  if (display_ && !lost_) XCloseDisplay(display_);
}

void XKeys::on_connection_lost(Display*, void* self) { static_cast<XKeys*>(self)->lost_ = true; }

int XKeys::fd() const { return ConnectionNumber(display_); }

void XKeys::dispatch(const KeyEvents& on) {
  while (!lost_ && XPending(display_) > 0) {
    XEvent e;
    XNextEvent(display_, &e);
    if (e.type != KeyPress) continue;
    auto it = codes_.find(e.xkey.keycode);
    if (it != codes_.end()) on.pressed(it->second);
  }
}

}  // namespace lumatap::buttons::keyd
