#include "timed_request.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "window_watch.h"

namespace navbench {

TimedRequest::TimedRequest(int port, const std::string& path, const std::string& body) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return;
  }
  std::string req = "POST " + path +
                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: application/json\r\n"
                    "Content-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n" + body;
  for (size_t sent = 0; sent < req.size();) {
    ssize_t n = ::send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      ::close(fd);
      return;
    }
    sent += static_cast<size_t>(n);
  }
  fd_ = fd;
}

TimedRequest::~TimedRequest() {
  if (fd_ >= 0) ::close(fd_);
}

bool TimedRequest::read_some() {
  if (done_ || fd_ < 0) return done_;
  char buf[8192];
  ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
  if (n > 0) {
    answer_.append(buf, static_cast<size_t>(n));
  } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    done_ = true;
    answered_at_ = now_ms();
  }
  return done_;
}

std::string TimedRequest::body() const {
  size_t head = answer_.find("\r\n\r\n");
  return done_ && head != std::string::npos ? answer_.substr(head + 4) : std::string();
}

}  // namespace navbench
