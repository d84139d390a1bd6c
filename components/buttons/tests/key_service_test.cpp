// The key service over its socket: presses go to the latest advisor that
// stole the button, else start the button's target.
#include "keyd/key_service.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "buttons.h"
#include "keyd_protocol.h"
#include "keyd_socket.h"

namespace lumatap::buttons::keyd {
namespace {

const std::string kIdent(kStealIdentifier);

// The next line from fd within timeout_ms, or "" (also when the peer closed).
std::string read_line(int fd, int timeout_ms = 1000) {
  std::string line;
  char c;
  while (true) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return "";
    if (::read(fd, &c, 1) != 1) return "";
    if (c == '\n') return line;
    line += c;
  }
}

// A fresh folder for the service's socket, "" when none could be made.
std::string make_socket_dir() {
  char tmpl[] = "/tmp/lumatap-keyd-XXXXXX";
  return ::mkdtemp(tmpl) ? tmpl : "";
}

// A client connected to the socket at path (-1 and a failure when refused).
int connect_to(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
  ADD_FAILURE() << "cannot connect to " << path;
  ::close(fd);
  return -1;
}

class KeyServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_socket_dir();
    ASSERT_FALSE(dir_.empty());
    path_ = dir_ + "/keyd.socket";
    service_ = std::make_unique<KeyService>(
        [this](int id, const std::string& path) {
          std::lock_guard g(mutex_);
          launched_.push_back(std::to_string(id) + " " + path);
          return path != "C:\\broken.exe";
        },
        [](int id) -> std::string {
          if (id == 205) return "";
          if (id == 502) return "C:\\broken.exe";
          return "target-" + std::to_string(id);
        });
    ASSERT_TRUE(service_->listen(path_));
    thread_ = std::thread([this] {
      while (!stop_) service_->run_once(20);
    });
  }
  void TearDown() override {
    stop_ = true;
    thread_.join();
    service_.reset();
    std::filesystem::remove_all(dir_);
  }
  int connect_client() { return connect_to(path_); }
  static void send(int fd, const std::string& text) { ASSERT_TRUE(send_all(fd, text)); }
  std::string press(int id) {
    int fd = connect_client();
    send(fd, "PRESS " + std::to_string(id) + "\n");
    std::string answer = read_line(fd);
    ::close(fd);
    return answer;
  }
  std::vector<std::string> launched() {
    std::lock_guard g(mutex_);
    return launched_;
  }
  int steal(int id) {
    int fd = connect_client();
    send(fd, "STEAL " + std::to_string(id) + " " + kIdent + "\n");
    EXPECT_EQ(read_line(fd), "STOLEN " + std::to_string(id));
    return fd;
  }

  std::string dir_, path_;
  std::unique_ptr<KeyService> service_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> launched_;
};

TEST_F(KeyServiceTest, APressNotStolenStartsTheTarget) {
  struct Case {
    int id;
    const char* answer;
  } cases[] = {{203, "DONE 203 launched"}, {205, "DONE 205 nothing"}, {502, "DONE 502 failed"}};
  for (const Case& c : cases) EXPECT_EQ(press(c.id), c.answer);
  EXPECT_EQ(launched(), (std::vector<std::string>{"203 target-203", "502 C:\\broken.exe"}));
}

TEST_F(KeyServiceTest, AStolenButtonReachesItsAdvisorOnly) {
  int advisor = steal(206);
  EXPECT_EQ(press(206), "DONE 206 stolen");
  EXPECT_EQ(read_line(advisor), "PRESSED 206");
  // Other buttons are not taken.
  EXPECT_EQ(press(207), "DONE 207 launched");
  EXPECT_EQ(launched(), std::vector<std::string>{"207 target-207"});
  ::close(advisor);
}

TEST_F(KeyServiceTest, AWrongIdentifierStealsNothing) {
  int fd = connect_client();
  send(fd, "STEAL 203 00000000-0000-0000-0000-000000000000\n");
  EXPECT_EQ(read_line(fd), "REFUSED 203");
  EXPECT_EQ(press(203), "DONE 203 launched");
  ::close(fd);
}

TEST_F(KeyServiceTest, ReleaseOrAClosedAdvisorGivesTheButtonBack) {
  int a = steal(201);
  send(a, "RELEASE 201\n");
  EXPECT_EQ(press(201), "DONE 201 launched");

  int b = steal(201);
  ::close(b);  // its process died
  // The service notices the closed connection at its next round.
  std::string answer;
  for (int i = 0; i < 50 && (answer = press(201)) != "DONE 201 launched"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(answer, "DONE 201 launched");
  ::close(a);
}

TEST_F(KeyServiceTest, TheLatestStealerWinsAndTheEarlierOneTakesOverAgain) {
  int first = steal(203);
  int second = steal(203);
  EXPECT_EQ(press(203), "DONE 203 stolen");
  EXPECT_EQ(read_line(second), "PRESSED 203");
  send(second, "RELEASE 203\n");
  EXPECT_EQ(press(203), "DONE 203 stolen");
  EXPECT_EQ(read_line(first), "PRESSED 203");
  ::close(first);
  ::close(second);
}

TEST_F(KeyServiceTest, AClientSpeakingNonsenseIsDropped) {
  struct Case {
    std::string text;
  } cases[] = {{"HELLO\n"}, {"PRESSED 203\n"}, {std::string(300, 'x')}};
  for (const Case& c : cases) {
    int fd = connect_client();
    send(fd, c.text);
    EXPECT_EQ(read_line(fd), "");  // closed without an answer
    ::close(fd);
  }
  EXPECT_EQ(press(204), "DONE 204 launched");  // the service itself goes on
}

TEST_F(KeyServiceTest, ASecondServiceDoesNotTakeOver) {
  KeyService other([](int, const std::string&) { return true; }, [](int) { return std::string(); });
  EXPECT_FALSE(other.listen(path_));
  EXPECT_EQ(press(203), "DONE 203 launched");
}

// One round of the service at a time, with a pipe standing in for the X
// connection: what a round does with requests and key presses that arrived together.
class KeyServiceRound : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_socket_dir();
    ASSERT_FALSE(dir_.empty());
    path_ = dir_ + "/keyd.socket";
    ASSERT_EQ(::pipe2(keys_, O_CLOEXEC | O_NONBLOCK), 0);
    service_ = std::make_unique<KeyService>(
        [this](int id, const std::string&) {
          launched_.push_back(id);
          return true;
        },
        [](int id) { return "target-" + std::to_string(id); });
    ASSERT_TRUE(service_->listen(path_));
    service_->watch(keys_[0], [this] {
      char id[4];
      while (::read(keys_[0], id, 3) == 3) {
        id[3] = '\0';
        service_->press(std::atoi(id));
      }
    });
  }
  void TearDown() override {
    service_.reset();
    ::close(keys_[0]);
    ::close(keys_[1]);
    std::filesystem::remove_all(dir_);
  }
  void key(int id) { ASSERT_EQ(::write(keys_[1], std::to_string(id).c_str(), 3), 3); }

  std::string dir_, path_;
  int keys_[2] = {-1, -1};
  std::unique_ptr<KeyService> service_;
  std::vector<int> launched_;
};

TEST_F(KeyServiceRound, AKeyPressedAfterARequestFindsItDone) {
  int advisor = connect_to(path_);
  ASSERT_GE(advisor, 0);
  ASSERT_TRUE(service_->run_once(1000));
  ASSERT_EQ(service_->client_count(), 1u);

  struct Case {
    std::string request;
    std::vector<std::string> to_advisor;
    std::vector<int> launched;
  } cases[] = {
      {"STEAL 203 " + kIdent + "\n", {"STOLEN 203", "PRESSED 203"}, {}},
      {"RELEASE 203\n", {}, {203}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    launched_.clear();
    // Both are waiting when the round starts; the request was made first.
    ASSERT_TRUE(send_all(advisor, c.request));
    key(203);
    ASSERT_TRUE(service_->run_once(1000));
    std::vector<std::string> lines;
    for (std::string line; !(line = read_line(advisor, 100)).empty();) lines.push_back(line);
    EXPECT_EQ(lines, c.to_advisor);
    EXPECT_EQ(launched_, c.launched);
  }
  ::close(advisor);
}

}  // namespace
}  // namespace lumatap::buttons::keyd
