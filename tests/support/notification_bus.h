// A private session bus for one test, with a test notification server on it
// (or none), so tests can see the desktop notifications a program sends.
#pragma once
#include <chrono>
#include <string>

namespace lumatap::test {

class NotificationBus {
 public:
  // None: a bus nobody serves notifications on. Markup: the server says it
  // reads markup in the body.
  enum class Server { None, Plain, Markup };
  // Starts the bus and the server and points DBUS_SESSION_BUS_ADDRESS at the bus.
  explicit NotificationBus(Server server);
  ~NotificationBus();
  NotificationBus(const NotificationBus&) = delete;
  NotificationBus& operator=(const NotificationBus&) = delete;

  // The bus runs and the server (if any) owns its name.
  bool up() const { return up_; }
  // The next notice the server got, "app|summary|body"; "" when none came in time.
  std::string next_notice(std::chrono::milliseconds within = std::chrono::seconds(10));

 private:
  std::string line(std::chrono::milliseconds within);
  bool up_ = false;
  int bus_pid_ = -1;
  int server_pid_ = -1;
  int server_out_ = -1;
};

}  // namespace lumatap::test
