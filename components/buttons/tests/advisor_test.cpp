// The ButtonAdvisor with the real key service and the press tool: a stolen
// button's press becomes OnPressed, an unstolen one starts its target.
#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "browser/events.h"
#include "buttons.h"
#include "buttons_fixture.h"
#include "keyd_socket.h"
#include "process.h"
#include "temp_dir.h"
#include "wait.h"

namespace lumatap::buttons::test {
namespace {

const std::string kIdent(kStealIdentifier);

class RecordingSink final : public IBridgeEventSink {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IBridgeEventSink) {
      *out = static_cast<IBridgeEventSink*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT Fire(LPCOLESTR name, const VARIANT*, UINT count) override {
    fired.emplace_back(name);
    EXPECT_EQ(count, 0u);
    return S_OK;
  }
  std::vector<std::u16string> fired;
  ULONG refs = 1;
};

class Advisor : public ButtonsTest {
 protected:
  void SetUp() override {
    ButtonsTest::SetUp();
    log_ = prefix_ + "/shell.log";
    ::setenv("LUMATAP_SHELL_LOG", log_.c_str(), 1);
    write_original(203, simple("Mail", "http://mail.example/", false, true));
    write_original(206, simple("Q", "http://q.example/", false, true));
  }
  void TearDown() override {
    stop_service();
    ::unsetenv("LUMATAP_SHELL_LOG");
    ButtonsTest::TearDown();
  }
  // Stops the service this test started and waits until it has ended: on its
  // way out it removes its socket, which must not happen while the folder is
  // being emptied. It holds its lock for as long as it runs.
  void stop_service() {
    std::string lock_path = keyd::socket_path() + ".lock";
    int lock_fd = ::open(lock_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (lock_fd < 0) return;  // never started
    bool running = ::flock(lock_fd, LOCK_SH | LOCK_NB) != 0;
    ::close(lock_fd);
    if (!running) return;
    std::ifstream lock(lock_path);
    pid_t pid = 0;
    ASSERT_TRUE(lock >> pid && pid > 0) << "the lock file names no service";
    // Through syscall: the C library's own declarations lack C++ linkage here.
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
      EXPECT_EQ(errno, ESRCH);  // it ended meanwhile
      return;
    }
    EXPECT_EQ(::syscall(SYS_pidfd_send_signal, pidfd, SIGTERM, nullptr, 0), 0);
    pollfd ended{pidfd, POLLIN, 0};
    EXPECT_EQ(::poll(&ended, 1, 10000), 1) << "the key service did not stop";
    ::close(pidfd);
  }
  // Runs `press id`; its printed outcome. With serving, this program's main
  // loop runs meanwhile, so its advisors can answer; without, it is as
  // deaf as a program on its way out.
  std::string press(int id, bool serving = true) {
    std::string arg = std::to_string(id);
    std::string out_file = prefix_ + "/press.out";
    std::filesystem::remove(out_file);  // the log is appended to: this press's outcome only
    lumatap::test::Process p = lumatap::test::start({bin_dir() + "/press", arg},
                                                    {.log = out_file, .err_log = prefix_ + "/press.err"});
    if (serving) {
      EXPECT_TRUE(lumatap::test::wait_until("press " + arg + " ended", [&] {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        return !p.running();
      }));
    } else {
      EXPECT_TRUE(p.ends(lumatap::test::kDefaultWait));
    }
    std::ifstream in(out_file);
    std::string outcome;
    in >> outcome;
    return outcome;
  }
  // Runs the main loop until the sink has count events.
  static ::testing::AssertionResult pump_until(const RecordingSink& sink, std::size_t count) {
    return lumatap::test::wait_until(std::to_string(count) + " event(s) at the page's sink", [&] {
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      return sink.fired.size() >= count;
    });
  }
  // Runs the main loop for two seconds, for checks that an event does not
  // come: a late one would have arrived by then.
  static void pump_for_a_while() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
      g_main_context_iteration(nullptr, FALSE);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::string shell_log() { return lumatap::test::read_file(log_); }
  static IBridgeEventSource* events_of(IDispatch* d) {
    IBridgeEventSource* source = nullptr;
    EXPECT_EQ(d->QueryInterface(IID_IBridgeEventSource, reinterpret_cast<void**>(&source)), S_OK);
    return source;
  }
  std::string log_;
};

TEST_F(Advisor, StealTakesThePressesOfItsButtonUntilClose) {
  IDispatch* d = create(CLSID_ButtonAdvisor, "206");
  ASSERT_NE(d, nullptr);
  RecordingSink sink;
  IBridgeEventSource* source = events_of(d);
  ASSERT_NE(source, nullptr);
  source->SetEventSink(&sink);
  // The first advisor starts the service.
  ASSERT_EQ(call(d, "Steal", &kIdent), S_OK);
  EXPECT_EQ(press(206), "stolen");
  EXPECT_TRUE(pump_until(sink, 1));
  EXPECT_EQ(sink.fired, std::vector<std::u16string>{u"OnPressed"});
  EXPECT_EQ(shell_log().find("q.example"), std::string::npos);

  // Another button is not taken: its target starts.
  EXPECT_EQ(press(203), "launched");
  EXPECT_NE(shell_log().find("http://mail.example/"), std::string::npos);

  ASSERT_EQ(call(d, "Close"), S_OK);
  // Released or closed, whichever the service sees first: the next press is not its.
  EXPECT_EQ(press(206), "launched");
  EXPECT_NE(shell_log().find("http://q.example/"), std::string::npos);
  pump_for_a_while();
  EXPECT_EQ(sink.fired.size(), 1u);
  source->SetEventSink(nullptr);
  source->Release();
  d->Release();
}

// The page's program has stopped serving its main loop (it is ending) but
// still holds the connection: the press starts the button's setting.
TEST_F(Advisor, APressItsProgramNoLongerReadsStartsTheSetting) {
  IDispatch* d = create(CLSID_ButtonAdvisor, "206");
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(call(d, "Steal", &kIdent), S_OK);
  EXPECT_EQ(press(206, false), "launched");
  EXPECT_NE(shell_log().find("http://q.example/"), std::string::npos);
  d->Release();
}

TEST_F(Advisor, AnyOtherIdentifierTakesNothing) {
  IDispatch* d = create(CLSID_ButtonAdvisor, "203");
  ASSERT_NE(d, nullptr);
  RecordingSink sink;
  IBridgeEventSource* source = events_of(d);
  source->SetEventSink(&sink);
  for (std::string other :
       {std::string(""), std::string("00000000-0000-0000-0000-000000000000"), "{" + kIdent + "}"})
    ASSERT_EQ(call(d, "Steal", &other), S_OK);
  EXPECT_EQ(press(203), "launched");
  pump_for_a_while();
  EXPECT_TRUE(sink.fired.empty());
  source->SetEventSink(nullptr);
  source->Release();
  d->Release();
}

TEST_F(Advisor, ReleasingTheLastReferenceEndsTheTakeOver) {
  IDispatch* d = create(CLSID_ButtonAdvisor, "203");
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(call(d, "Steal", &kIdent), S_OK);
  EXPECT_EQ(press(203), "stolen");
  d->Release();  // the page went away without Close
  EXPECT_EQ(press(203), "launched");
}

}  // namespace
}  // namespace lumatap::buttons::test
