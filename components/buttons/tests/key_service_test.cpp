// The key service over its socket: presses go to the latest advisor that
// stole the button, else start the button's target.
#include "keyd/key_service.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "buttons.h"
#include "keyd_protocol.h"
#include "keyd_socket.h"
#include "temp_dir.h"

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
  }
  int connect_client() { return connect_to(path_); }
  static void send(int fd, const std::string& text) { ASSERT_TRUE(send_all(fd, text)); }
  // A PRESS sent; its DONE is read with answer().
  int ask(int id) {
    int fd = connect_client();
    send(fd, "PRESS " + std::to_string(id) + "\n");
    return fd;
  }
  // Long enough for an advisor's answer time to pass.
  static std::string answer(int fd) {
    std::string line = read_line(fd, 5000);
    ::close(fd);
    return line;
  }
  std::string press(int id) { return answer(ask(id)); }
  // The advisor at fd is handed the press (perhaps after another's answer
  // time) and takes it.
  static void take(int fd, int id) {
    EXPECT_EQ(read_line(fd, 5000), "PRESSED " + std::to_string(id));
    send(fd, "TAKEN " + std::to_string(id) + "\n");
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

  lumatap::test::TempDir dir_{"keyd"};
  std::string path_ = (dir_ / "keyd.socket").string();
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
  int pressing = ask(206);
  take(advisor, 206);
  EXPECT_EQ(answer(pressing), "DONE 206 stolen");
  // Other buttons are not taken.
  EXPECT_EQ(press(207), "DONE 207 launched");
  EXPECT_EQ(launched(), std::vector<std::string>{"207 target-207"});
  ::close(advisor);
}

// The advisor is handed the press but does not take it: its program is
// ending and reads no more, it lets go of the button, or it closes. The
// press is not lost: the button's target starts.
TEST_F(KeyServiceTest, APressAnAdvisorDoesNotTakeStartsTheTarget) {
  struct Case {
    const char* advisor;
    std::function<void(int& fd)> answer;
  } cases[] = {
      {"reads no more", [](int&) {}},
      {"lets go", [](int& fd) { send(fd, "RELEASE 206\n"); }},
      {"closes",
       [](int& fd) {
         ::close(fd);
         fd = -1;
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.advisor);
    int advisor = steal(206);
    int pressing = ask(206);
    // Handed to it, not yet decided.
    EXPECT_EQ(read_line(advisor), "PRESSED 206");
    c.answer(advisor);
    EXPECT_EQ(answer(pressing), "DONE 206 launched");
    EXPECT_EQ(launched().size(), static_cast<std::size_t>(++n));
    if (advisor >= 0) ::close(advisor);
  }
}

// An advisor that let a press go unanswered is skipped, and the earlier one
// gets the press; once it speaks again it gets the presses again.
TEST_F(KeyServiceTest, ASilentAdvisorIsPassedOverUntilItAnswers) {
  int earlier = steal(203);
  int latest = steal(203);
  int pressing = ask(203);
  EXPECT_EQ(read_line(latest), "PRESSED 203");  // and never taken
  take(earlier, 203);
  EXPECT_EQ(answer(pressing), "DONE 203 stolen");
  // Its late answer decides nothing, but shows it reads again.
  send(latest, "TAKEN 203\n");
  pressing = ask(203);
  take(latest, 203);
  EXPECT_EQ(answer(pressing), "DONE 203 stolen");
  EXPECT_TRUE(launched().empty());
  ::close(earlier);
  ::close(latest);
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
  EXPECT_EQ(press(201), "DONE 201 launched");
  ::close(a);
}

TEST_F(KeyServiceTest, TheLatestStealerWinsAndTheEarlierOneTakesOverAgain) {
  int first = steal(203);
  int second = steal(203);
  int pressing = ask(203);
  take(second, 203);
  EXPECT_EQ(answer(pressing), "DONE 203 stolen");
  send(second, "RELEASE 203\n");
  pressing = ask(203);
  take(first, 203);
  EXPECT_EQ(answer(pressing), "DONE 203 stolen");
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
  }
  void key(int id) { ASSERT_EQ(::write(keys_[1], std::to_string(id).c_str(), 3), 3); }

  lumatap::test::TempDir dir_{"keyd"};
  std::string path_ = (dir_ / "keyd.socket").string();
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
    if (!lines.empty() && lines.back() == "PRESSED 203") {
      ASSERT_TRUE(send_all(advisor, "TAKEN 203\n"));
      ASSERT_TRUE(service_->run_once(1000));
    }
  }
  ::close(advisor);
}

// The advisor's program has ended, but its closed connection has not been
// polled yet when a key comes: the key is not handed to it.
TEST_F(KeyServiceRound, AKeyComingBeforeAClosedAdvisorIsSeenStartsTheTarget) {
  int advisor = connect_to(path_);
  ASSERT_GE(advisor, 0);
  ASSERT_TRUE(service_->run_once(1000));
  ASSERT_TRUE(send_all(advisor, "STEAL 203 " + kIdent + "\n"));
  ASSERT_TRUE(service_->run_once(1000));
  ASSERT_EQ(read_line(advisor), "STOLEN 203");
  ::close(advisor);
  service_->press(203);  // as the keys read after a round arrive
  EXPECT_EQ(launched_, std::vector<int>{203});
}

}  // namespace
}  // namespace lumatap::buttons::keyd
