// One WebDriver request sent without waiting for its answer, so that what
// the program does meanwhile (on the display) can be stamped as it happens.
#pragma once
#include <string>

namespace navbench {

class TimedRequest {
 public:
  // Connects to the driver on 127.0.0.1:port and sends a POST of body to path.
  TimedRequest(int port, const std::string& path, const std::string& body);
  ~TimedRequest();
  TimedRequest(const TimedRequest&) = delete;
  TimedRequest& operator=(const TimedRequest&) = delete;

  bool sent() const { return fd_ >= 0; }
  // For poll() while the answer is outstanding; -1 once it is complete.
  int fd() const { return done_ ? -1 : fd_; }
  // Reads what has arrived; true once the driver has closed the connection.
  bool read_some();
  bool done() const { return done_; }
  double answered_at() const { return answered_at_; }
  // The answer's body ("" when there was no complete answer).
  std::string body() const;

 private:
  int fd_ = -1;
  bool done_ = false;
  double answered_at_ = 0;
  std::string answer_;
};

}  // namespace navbench
