// What the key service tells the user reaches them: as a desktop notification
// when a notification server is on the session bus (a private bus and a test
// server here), else as a message window on the display, else on stderr.
#include "keyd/user_notice.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "notification_bus.h"
#include "temp_dir.h"
#include "wait.h"
#include "x_input.h"
#include "x_windows.h"
#include "xvfb_display.h"

namespace lumatap::buttons::keyd {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class UserNotice : public ::testing::Test {
 protected:
  void SetUp() override {
    // Neither the machine's bus nor its display may answer for the test's.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  }

  // What tell_user wrote to standard error.
  std::string stderr_of(const std::string& summary, const std::string& body) {
    fs::path file = dir_ / "stderr";
    std::fflush(stderr);
    int saved = ::dup(2);
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
    tell_user(summary, body);
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    return lumatap::test::read_file(file);
  }

  lumatap::test::TempDir dir_{"notice"};
};

TEST_F(UserNotice, ANotificationServerGetsTheNoticeWithTheBodyAsItReadsIt) {
  using Server = lumatap::test::NotificationBus::Server;
  const std::string body = "C:\\my tools\\a&b <x>.exe could not be started";
  struct Case {
    Server server;
    std::string seen;
  } cases[] = {
      {Server::Plain, body},
      {Server::Markup, "C:\\my tools\\a&amp;b &lt;x&gt;.exe could not be started"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seen);
    lumatap::test::NotificationBus bus(c.server);
    ASSERT_TRUE(bus.up());
    EXPECT_EQ(stderr_of("The E-mail button started nothing", body), "");
    EXPECT_EQ(bus.next_notice(), "Lumatap buttons|The E-mail button started nothing|" + c.seen);
  }
}

TEST_F(UserNotice, WithoutANotificationServerAMessageWindowShowsItUntilTheUserClosesIt) {
  lumatap::test::XvfbDisplay display;
  // A bus with nobody serving notifications, and no bus at all.
  for (bool with_bus : {true, false}) {
    SCOPED_TRACE(with_bus ? "bus without a server" : "no bus");
    std::unique_ptr<lumatap::test::NotificationBus> bus;
    if (with_bus) {
      bus = std::make_unique<lumatap::test::NotificationBus>(lumatap::test::NotificationBus::Server::None);
      ASSERT_TRUE(bus->up());
    }
    const std::string summary = with_bus ? "The Search button started nothing" : "The Q button started nothing";
    EXPECT_EQ(stderr_of(summary, "Z:\\nowhere\\app could not be found."), "");
    const lumatap::test::WindowQuery named{.caption = "^" + summary + "$", .only_viewable = false};
    // The message program runs on its own: its window comes when it comes.
    std::string window;
    ASSERT_TRUE(lumatap::test::wait_until("a message window named " + summary + " shown", [&] {
      return !(window = lumatap::test::find_window({.caption = named.caption})).empty();
    }));
    display.screenshot((fs::path(lumatap::test::artifacts_dir()) / "user-notice-window.png").string());
    // The user closes it with Escape, as typed on the keyboard.
    ASSERT_TRUE(lumatap::test::focus(window));
    ASSERT_TRUE(lumatap::test::press_keys({"Escape"}));
    EXPECT_TRUE(lumatap::test::wait_until("the message window gone after Escape", 10s,
                                          [&] { return lumatap::test::find_windows(named).empty(); }));
  }
}

TEST_F(UserNotice, WithNeitherBusNorDisplayItGoesToStandardError) {
  EXPECT_EQ(stderr_of("The Mail button started nothing", "the reason"),
            "lumatap-keyd: The Mail button started nothing: the reason\n");
}

}  // namespace
}  // namespace lumatap::buttons::keyd
