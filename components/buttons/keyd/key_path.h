// Which way the service catches the keys in this session, and why, in words
// for the log and for the user.
#pragma once
#include <string>

namespace lumatap::buttons::keyd {

enum class KeyPath { Portal, X11, None };

struct SessionFacts {
  bool wayland = false;   // WAYLAND_DISPLAY set or XDG_SESSION_TYPE=wayland
  std::string x_display;  // $DISPLAY
  bool portal = false;    // the desktop offers the global-shortcuts portal
  std::string no_portal;  // why not, when it does not
};

struct PathChoice {
  KeyPath path = KeyPath::None;
  std::string why;
};

// The facts of this process's environment, portal aside.
SessionFacts session_facts();
// X11 grabs see no key of a Wayland session's other programs, so there the
// portal is the only way; an X11 desktop's portal is preferred to grabs
// because the user can see and change its shortcuts.
PathChoice choose_key_path(const SessionFacts& facts);
const char* path_name(KeyPath p);

// The notice for a user whose keys are not caught, and why.
struct Notice {
  std::string summary, body;
};
Notice keys_not_caught(const std::string& why);

}  // namespace lumatap::buttons::keyd
