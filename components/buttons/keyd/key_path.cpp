#include "keyd/key_path.h"

#include <cstdlib>
#include <cstring>

namespace lumatap::buttons::keyd {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

SessionFacts session_facts() {
  SessionFacts f;
  f.wayland = !env("WAYLAND_DISPLAY").empty() || env("XDG_SESSION_TYPE") == "wayland";
  f.x_display = env("DISPLAY");
  return f;
}

PathChoice choose_key_path(const SessionFacts& f) {
  if (f.portal)
    return {KeyPath::Portal, std::string(f.wayland ? "Wayland" : "X11") +
                                 " session whose desktop offers the global-shortcuts portal"};
  if (f.wayland)
    return {KeyPath::None,
            "this Wayland session's desktop offers no global-shortcuts portal (" + f.no_portal + ")"};
  if (!f.x_display.empty())
    return {KeyPath::X11, "X11 session without the global-shortcuts portal (" + f.no_portal + ")"};
  return {KeyPath::None, "there is no display and no global-shortcuts portal (" + f.no_portal + ")"};
}

const char* path_name(KeyPath p) {
  switch (p) {
    case KeyPath::Portal:
      return "global-shortcuts portal";
    case KeyPath::X11:
      return "X11 key grabs";
    case KeyPath::None:
      return "none";
  }
  return "none";
}

Notice keys_not_caught(const std::string& why) {
  Notice n;
  n.summary = "The Lumatap buttons on your keyboard do nothing";
  n.body = "The keys cannot be caught: " + why +
           ". In Brisklet, choose a button with a click, or with Tab and Enter.";
  return n;
}

}  // namespace lumatap::buttons::keyd
