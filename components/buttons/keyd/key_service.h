// The key service: takes presses (from the grabbed keys or from clients'
// PRESS lines), hands each to the advisor that has stolen its button or else
// starts the button's target, and serves the clients of its socket.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "keyd_protocol.h"

namespace lumatap::buttons::keyd {

class KeyService {
 public:
  // Starts a button's target; false when the start failed.
  using Launcher = std::function<bool(int id, const std::string& path)>;
  // The current target of a button.
  using Target = std::function<std::string(int id)>;

  KeyService(Launcher launch, Target target);
  ~KeyService();
  KeyService(const KeyService&) = delete;
  KeyService& operator=(const KeyService&) = delete;

  // Takes the service's lock (false: another service runs) and listens on path.
  bool listen(const std::string& path);
  // Another descriptor served by the loop (the X connection).
  void watch(int fd, std::function<void()> on_readable);
  // Serves until stop(); one round waits at most timeout_ms (-1: no limit).
  void run();
  bool run_once(int timeout_ms);
  void stop() { stopped_ = true; }

  Outcome press(int id);
  std::size_t client_count() const { return clients_.size(); }

 private:
  struct Client {
    int fd = -1;
    LineBuffer in;
  };
  void accept_client();
  // False when the client is to be dropped.
  bool serve(Client& c);
  void drop(int fd);
  void reply(int fd, const Message& m);

  Launcher launch_;
  Target target_;
  int listen_fd_ = -1;
  int lock_fd_ = -1;
  std::string path_;
  bool stopped_ = false;
  std::map<int, std::unique_ptr<Client>> clients_;
  // Per button, the connections that stole it, latest last; the latest gets the presses.
  std::map<int, std::vector<int>> stealers_;
  std::vector<std::pair<int, std::function<void()>>> extra_;
};

}  // namespace lumatap::buttons::keyd
