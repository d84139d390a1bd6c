// The buttons as global shortcuts of the desktop, through the
// org.freedesktop.portal.GlobalShortcuts portal on the session bus: on
// Wayland no program may grab keys, the desktop hands them over instead.
// The D-Bus conversation runs on a thread of its own; what it brings arrives
// through fd() like the X connection's events.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "keyd/key_source.h"

namespace lumatap::buttons::keyd {

struct Shortcut {
  int id = 0;
  std::string name;         // the shortcut's id towards the desktop ("mail", "people-2")
  std::string description;  // the button's title
  std::string trigger;      // the preferred trigger, a keysym ("XF86Mail"); may be empty
};

class PortalShortcuts : public KeySource {
 public:
  // On its own thread, connects to the session bus and asks whether the
  // desktop offers the portal, which may take seconds when the bus has to
  // start it: the answer comes as Found or Absent (with why in words). Then
  // binds the shortcuts, and binds them again whenever the portal returns.
  // Null when not even that thread can be had.
  static std::unique_ptr<PortalShortcuts> open(std::vector<Shortcut> shortcuts);
  ~PortalShortcuts() override;
  PortalShortcuts(const PortalShortcuts&) = delete;
  PortalShortcuts& operator=(const PortalShortcuts&) = delete;

  int fd() const override { return wake_[0]; }
  void dispatch(const KeyEvents& on) override;

  struct Event {
    bool press = false;
    int id = 0;
    SourceState state = SourceState::Waiting;
    std::string what;
  };
  struct Conversation;  // the thread's side

 private:
  PortalShortcuts() = default;
  void post(Event e);

  int wake_[2] = {-1, -1};
  std::mutex mutex_;
  std::vector<Event> events_;
  std::unique_ptr<Conversation> conversation_;
  std::thread thread_;
};

// The session bus's address: $DBUS_SESSION_BUS_ADDRESS, else the bus socket
// in the runtime folder; empty when there is none. Never a bus started for
// us: a service that outlives its session must not start one.
std::string session_bus_address();

}  // namespace lumatap::buttons::keyd
