#include "keyd/key_service.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "buttons.h"
#include "keyd_socket.h"

namespace lumatap::buttons::keyd {
namespace {
// More connections than the panels and tools ever open means something is wrong.
constexpr std::size_t kMaxClients = 64;
}  // namespace

KeyService::KeyService(Launcher launch, Target target)
    : launch_(std::move(launch)), target_(std::move(target)) {}

KeyService::~KeyService() {
  for (auto& [fd, c] : clients_) ::close(fd);
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    ::unlink(path_.c_str());
  }
  // The lock goes last: whoever finds it free finds the socket gone too.
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

bool KeyService::listen(const std::string& path) {
  sockaddr_un addr{};
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::string lock = path + ".lock";
  lock_fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd_ < 0 || ::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) return false;
  // The lock file names the running service, for whoever must stop it.
  std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(lock_fd_, 0) != 0 || ::pwrite(lock_fd_, pid.data(), pid.size(), 0) < 0) return false;
  // Holding the lock, any socket file left there is a dead service's.
  ::unlink(path.c_str());
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_fd_ < 0) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  mode_t old = ::umask(077);
  int rc = ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::umask(old);
  if (rc != 0 || ::listen(listen_fd_, 16) != 0) {
    ::close(listen_fd_);
    listen_fd_ = -1;
    return false;
  }
  path_ = path;
  return true;
}

void KeyService::watch(int fd, std::function<void()> on_readable) {
  extra_.emplace_back(fd, std::move(on_readable));
}

void KeyService::run() {
  while (!stopped_) run_once(-1);
}

bool KeyService::run_once(int timeout_ms) {
  std::vector<pollfd> fds;
  if (listen_fd_ >= 0) fds.push_back({listen_fd_, POLLIN, 0});
  for (auto& [fd, c] : clients_) fds.push_back({fd, POLLIN, 0});
  for (auto& [fd, fn] : extra_) fds.push_back({fd, POLLIN, 0});
  if (!presses_.empty() && presses_.front().asked >= 0) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(presses_.front().until -
                                                             std::chrono::steady_clock::now());
    int wait = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    if (timeout_ms < 0 || wait < timeout_ms) timeout_ms = wait;
  }
  int n = ::poll(fds.data(), fds.size(), timeout_ms);
  if (n <= 0) {
    expire();
    return false;
  }
  // The clients' requests before the keys: a key pressed after a page's
  // STEAL or RELEASE was sent must find it done.
  std::vector<int> ready_extra;
  for (const pollfd& p : fds) {
    if (!p.revents) continue;
    if (p.fd == listen_fd_) {
      accept_client();
    } else if (auto it = clients_.find(p.fd); it != clients_.end()) {
      if (!serve(*it->second)) drop(p.fd);
    } else {
      ready_extra.push_back(p.fd);
    }
  }
  // By index, and each handler copied: a handler may watch another descriptor.
  for (int ready : ready_extra)
    for (std::size_t i = 0; i < extra_.size(); ++i)
      if (extra_[i].first == ready) {
        auto on_readable = extra_[i].second;
        on_readable();
      }
  expire();
  return true;
}

void KeyService::accept_client() {
  for (;;) {
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    if (!peer_is_same_user(fd) || clients_.size() >= kMaxClients) {
      ::close(fd);
      continue;
    }
    auto c = std::make_unique<Client>();
    c->fd = fd;
    clients_.emplace(fd, std::move(c));
  }
}

bool KeyService::serve(Client& c) {
  char buf[1024];
  ssize_t n;
  do {
    n = ::recv(c.fd, buf, sizeof buf, 0);
  } while (n < 0 && errno == EINTR);
  if (n <= 0 || !c.in.feed(buf, static_cast<std::size_t>(n))) return false;
  silent_.erase(c.fd);  // it reads its connection again
  std::string line;
  while (c.in.next(line)) {
    auto m = parse(line);
    if (!m) return false;  // not this protocol: the connection ends
    Message answer;
    answer.id = m->id;
    switch (m->verb) {
      case Verb::Steal: {
        bool ok = m->identifier == kStealIdentifier;
        if (ok) {
          auto& list = stealers_[m->id];
          list.erase(std::remove(list.begin(), list.end(), c.fd), list.end());
          list.push_back(c.fd);
        }
        answer.verb = ok ? Verb::Stolen : Verb::Refused;
        reply(c.fd, answer);
        break;
      }
      case Verb::Release: {
        auto& list = stealers_[m->id];
        list.erase(std::remove(list.begin(), list.end(), c.fd), list.end());
        // A press it was asked to take and let go of goes on.
        if (!presses_.empty() && presses_.front().asked == c.fd && presses_.front().id == m->id) {
          presses_.front().asked = -1;
          advance();
        }
        break;
      }
      case Verb::Taken:
        answered(c.fd, m->id);
        break;
      case Verb::Press:
        enqueue(m->id, c.fd);
        break;
      default:
        return false;  // reports are the service's to send
    }
  }
  return !c.in.poisoned();
}

void KeyService::reply(int fd, const Message& m) {
  if (!send_all(fd, format(m))) ::shutdown(fd, SHUT_RDWR);  // dropped at its next poll
}

void KeyService::forsake(int fd) {
  for (auto& [id, list] : stealers_) list.erase(std::remove(list.begin(), list.end(), fd), list.end());
  ::shutdown(fd, SHUT_RDWR);
}

void KeyService::drop(int fd) {
  for (auto& [id, list] : stealers_) list.erase(std::remove(list.begin(), list.end(), fd), list.end());
  silent_.erase(fd);
  clients_.erase(fd);
  ::close(fd);
  bool asked = false;
  for (Pending& p : presses_) {
    if (p.requester == fd) p.requester = -1;
    if (p.asked == fd) {
      p.asked = -1;
      asked = true;
    }
  }
  if (asked) advance();
}

void KeyService::enqueue(int id, int requester) {
  if (!is_button_id(id)) return;
  Pending p;
  p.id = id;
  p.requester = requester;
  presses_.push_back(p);
  if (presses_.size() == 1) advance();
}

void KeyService::advance() {
  while (!presses_.empty()) {
    Pending& p = presses_.front();
    if (p.asked >= 0) return;
    if (int fd = taker(p.id); fd >= 0) {
      Message m;
      m.verb = Verb::Pressed;
      m.id = p.id;
      // A connection closed at the other end refuses the line at once.
      if (!send_all(fd, format(m))) {
        forsake(fd);
        continue;
      }
      p.asked = fd;
      p.until = std::chrono::steady_clock::now() + kAnswerTime;
      return;
    }
    finish(start(p.id));
  }
}

void KeyService::finish(Outcome outcome) {
  Pending p = presses_.front();
  presses_.pop_front();
  if (p.requester < 0) return;
  Message done;
  done.verb = Verb::Done;
  done.id = p.id;
  done.outcome = outcome;
  reply(p.requester, done);
}

void KeyService::answered(int fd, int id) {
  // An answer that comes too late finds its press decided already.
  if (presses_.empty() || presses_.front().asked != fd || presses_.front().id != id) return;
  finish(Outcome::Stolen);
  advance();
}

void KeyService::expire() {
  if (presses_.empty() || presses_.front().asked < 0 ||
      std::chrono::steady_clock::now() < presses_.front().until)
    return;
  silent_.insert(presses_.front().asked);
  presses_.front().asked = -1;
  advance();
}

int KeyService::taker(int id) const {
  auto it = stealers_.find(id);
  if (it == stealers_.end()) return -1;
  for (auto fd = it->second.rbegin(); fd != it->second.rend(); ++fd)
    if (!silent_.count(*fd)) return *fd;
  return -1;
}

Outcome KeyService::start(int id) {
  std::string path = target_(id);
  if (path.empty()) return Outcome::Nothing;
  return launch_(id, path) ? Outcome::Launched : Outcome::Failed;
}

}  // namespace lumatap::buttons::keyd
