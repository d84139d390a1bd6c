// The buttons' keys on a Wayland desktop: the key service grabs nothing on
// the X display; the desktop's global-shortcuts portal (xdg-desktop-portal on
// a private bus, the test desktop behind it) hands over the e-mail button.
#include <gtest/gtest.h>

#include "journey.h"
#include "portal_bus.h"
#include "temp_dir.h"
#include "wait.h"

namespace lumatap::e2e {
namespace {

using namespace std::chrono_literals;

class PortalJourney : public Journey {
 protected:
  void SetUp() override {
    desktop_ = std::make_unique<buttons::test::PortalBus>(bus_dir_.path().string());
    ASSERT_FALSE(desktop_->address().empty()) << desktop_->error();
    keyd_env_ = {{"DBUS_SESSION_BUS_ADDRESS", desktop_->address()},
                 {"WAYLAND_DISPLAY", "wayland-lumatest"},
                 {"G_DEBUG", "fatal-criticals"}};
    Journey::SetUp();
  }
  void TearDown() override {
    Journey::TearDown();
    if (HasFailure() && desktop_) std::printf("%s\n", desktop_->logs().c_str());
    desktop_.reset();
  }
  bool Launched(const std::string& target) {
    ::testing::AssertionResult started = lumatap::test::wait_until(
        target + " started", 10s, [&] { return ShellLog().find("file=\"" + target + "\"") != std::string::npos; });
    if (!started) ADD_FAILURE() << started.message();
    return started;
  }

  lumatap::test::TempDir bus_dir_{"e2e-bus"};  // short: the bus socket lives there
  std::unique_ptr<buttons::test::PortalBus> desktop_;
};

TEST_F(PortalJourney, MailShortcutStartsItsSettingOrSelectsTheKey) {
  ASSERT_TRUE(desktop_->wait_bound("mail", 20s)) << Logs();
  std::string log = read_file(dir_ / "keyd.log");
  EXPECT_NE(log.find("keys: global-shortcuts portal"), std::string::npos) << log;
  EXPECT_NE(log.find(", 0 keys grabbed"), std::string::npos) << log;

  // Brisklet closed: the button's setting starts.
  EXPECT_EQ(desktop_->activate("mail"), 1);
  EXPECT_TRUE(Launched("http://mail.ketrel.com/")) << Logs();

  Start();
  WaitFor(kSelected, "rocket");
  EXPECT_EQ(desktop_->activate("mail"), 1);
  EXPECT_TRUE(WaitFor(kSelected, "mail")) << Logs();
  WaitFor(Value("buttonTitle"), "Ketrel Web Mail");
  Screenshot("portal-mail-selected");
  // The open window took the press: nothing more was started.
  std::string shell = ShellLog();
  const std::string start = "file=\"http://mail.ketrel.com/\"";
  EXPECT_EQ(shell.find(start), shell.rfind(start)) << shell;
}

}  // namespace
}  // namespace lumatap::e2e
