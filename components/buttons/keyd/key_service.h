// The key service: takes presses (from the grabbed keys or from clients'
// PRESS lines), hands each to the advisor that has stolen its button or else
// starts the button's target, and serves the clients of its socket.
//
// A press is the advisor's only once it answers TAKEN: a program that is
// ending may still hold its connection open without reading it, and one that
// has closed it may not have been noticed yet. Without an answer in time the
// press goes to the button's next advisor or starts its target. Presses are
// decided one after another, in the order they came.
#pragma once
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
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

  // A key's press.
  void press(int id) { enqueue(id, -1); }
  std::size_t client_count() const { return clients_.size(); }

  // How long an advisor has to answer a press; a live program's main loop
  // answers within milliseconds, an ending one never.
  static constexpr std::chrono::milliseconds kAnswerTime{1000};

 private:
  struct Client {
    int fd = -1;
    LineBuffer in;
  };
  struct Pending {
    int id = 0;
    int requester = -1;  // the client awaiting DONE; -1 for a key
    int asked = -1;      // the advisor whose TAKEN is awaited
    std::chrono::steady_clock::time_point until;
  };
  void accept_client();
  // False when the client is to be dropped.
  bool serve(Client& c);
  void drop(int fd);
  void reply(int fd, const Message& m);
  // Ends a connection that can no longer take presses; dropped at its next poll.
  void forsake(int fd);
  void enqueue(int id, int requester);
  // Decides the presses in turn until one awaits its advisor's answer.
  void advance();
  // The front press is decided: its requester learns how.
  void finish(Outcome outcome);
  void answered(int fd, int id);
  void expire();
  // The latest advisor of the button that still answers, or -1.
  int taker(int id) const;
  Outcome start(int id);

  Launcher launch_;
  Target target_;
  int listen_fd_ = -1;
  int lock_fd_ = -1;
  std::string path_;
  bool stopped_ = false;
  std::map<int, std::unique_ptr<Client>> clients_;
  // Per button, the connections that stole it, latest last; the latest gets the presses.
  std::map<int, std::vector<int>> stealers_;
  // Advisors that let a press go unanswered: asked again once they speak.
  std::set<int> silent_;
  std::deque<Pending> presses_;
  std::vector<std::pair<int, std::function<void()>>> extra_;
};

}  // namespace lumatap::buttons::keyd
