// A private session bus with the desktop's portal on it: the real
// xdg-desktop-portal frontend, answered by the test backend (portal_backend),
// so the key service speaks the published GlobalShortcuts protocol to the
// program desktops run.
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "process.h"

namespace lumatap::buttons::test {

class PortalBus {
 public:
  enum class Portal {
    Running,  // started here and, once gone, by the bus when someone asks for it
    Slow,     // started only by the bus when someone asks for it, seconds later
    None,     // not on this desktop
  };
  // In folder dir (kept short: the bus socket lives there). The test
  // desktop's notification server and its shortcuts backend are always there.
  PortalBus(const std::string& dir, Portal portal = Portal::Running,
            std::vector<std::string> backend_args = {});
  // How long the Slow portal takes to start.
  static constexpr std::chrono::seconds kSlowStart{5};
  ~PortalBus();
  PortalBus(const PortalBus&) = delete;
  PortalBus& operator=(const PortalBus&) = delete;

  // Empty when the bus did not start; error() says why.
  const std::string& address() const { return address_; }
  const std::string& error() const { return error_; }

  // Whether the portal frontend has its name on the bus now.
  bool portal_on_bus();
  // The portal frontend going away and coming back, as a desktop's restart does.
  bool stop_portal();
  bool start_portal();

  // The desktop sees the shortcut pressed; the number of sessions that bound it.
  int activate(const std::string& shortcut);
  struct Bound {
    std::string session, id, description, trigger;
  };
  std::vector<Bound> bound();
  // The desktop ends every session, as a user revoking the shortcuts would.
  bool end_sessions();
  // Waits until a session has bound shortcut; with after, a session other
  // than that one (a binding made again).
  bool wait_bound(const std::string& shortcut, std::chrono::milliseconds within,
                  const std::string& after = {});
  // The desktop notifications shown so far, "summary\nbody" each.
  std::vector<std::string> notices();
  bool wait_notice(const std::string& part, std::chrono::milliseconds within);
  std::string logs() const;

 private:
  lumatap::test::Process spawn(const std::vector<std::string>& argv, const std::string& log);
  bool wait_name(const char* name, bool owned, std::chrono::milliseconds within);

  std::string dir_, address_, error_;
  lumatap::test::Process daemon_, notices_, backend_, portal_;
  void* bus_ = nullptr;  // the harness's own connection (GDBusConnection)
};

}  // namespace lumatap::buttons::test
