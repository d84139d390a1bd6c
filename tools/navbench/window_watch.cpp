#include "window_watch.h"

#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace navbench {
namespace {

std::string title_of(Display* d, Window w) {
  Atom net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(d, w, net_wm_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
      title = name;
      XFree(name);
    }
  }
  return title;
}

}  // namespace

double now_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

WindowWatch::WindowWatch() : display_(XOpenDisplay(nullptr)) {}

WindowWatch::~WindowWatch() {
  if (display_) XCloseDisplay(display_);
}

int WindowWatch::fd() const { return ConnectionNumber(display_); }

bool WindowWatch::find(const std::string& part, int timeout_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  do {
    Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, root, &root, &parent, &children, &count)) {
      // Without a window manager a client's top-level windows are the root's children.
      for (unsigned i = 0; i < count && !window_; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable) continue;
        if (title_of(display_, children[i]).find(part) == std::string::npos) continue;
        window_ = children[i];
        height_ = a.height;
      }
      if (children) XFree(children);
    }
    if (window_) {
      XSelectInput(display_, window_, StructureNotifyMask);
      // A change between the query and the selection would go unseen: ask again.
      XWindowAttributes a;
      if (XGetWindowAttributes(display_, window_, &a)) height_ = a.height;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

void WindowWatch::drain() {
  while (XPending(display_)) {
    XEvent e;
    XNextEvent(display_, &e);
    double at = now_ms();
    if (e.type == ConfigureNotify && e.xconfigure.window == window_) {
      if (e.xconfigure.height != height_ && resized_at == 0) resized_at = at;
      height_ = e.xconfigure.height;
    }
  }
}

}  // namespace navbench
