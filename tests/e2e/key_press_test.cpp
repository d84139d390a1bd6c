// The buttons' physical keys, pressed on the display while no page holds
// them: the key service starts what the pages store, and tells the user in
// a desktop notification when a start fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "journey.h"
#include "wait.h"
#include "x_input.h"
#include "notification_bus.h"

namespace lumatap::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lumatap::test::NotificationBus;

class KeyPress : public Journey {
 protected:
  void SetUp() override {
    // Before the key service starts, so it finds the bus.
    bus_ = std::make_unique<NotificationBus>(NotificationBus::Server::Plain);
    ASSERT_TRUE(bus_->up());
    keyd_env_ = {{"DBUS_SESSION_BUS_ADDRESS", std::getenv("DBUS_SESSION_BUS_ADDRESS")}};
    // The key service starts the programs: it must see the log's name too.
    started_ = install_.dir() / "started.log";
    Env("KEY_PRESS_STARTED_LOG", started_.string());
    Journey::SetUp();
    if (HasFatalFailure()) return;
    // One program that writes how it was started, under a Unix path and as a
    // program in a folder with a blank.
    program_ = dir_ / "app";
    // The log is named by the environment, so the script holds no path that would need quoting.
    std::ofstream(program_) << "#!/bin/sh\n{ printf '%s' \"$0\"; for a in \"$@\"; do printf '|%s' \"$a\"; done; "
                               "printf '\\n'; } >>\"$KEY_PRESS_STARTED_LOG\"\n";
    ::chmod(program_.c_str(), 0755);
    fs::create_directories(prefix_ / "drive_c/my tools");
    fs::copy_file(program_, prefix_ / "drive_c/my tools/app.exe");
    // Web addresses open with it too.
    Reg({"add", "HKLM\\Software\\Classes\\http\\shell\\open\\command", "/ve", "/d",
         DosPath(program_) + " --url \"%1\"", "/f"});
  }
  void TearDown() override {
    Journey::TearDown();
    bus_.reset();
  }
  static std::string DosPath(const fs::path& p) {
    std::string dos = "Z:" + p.string();
    for (char& c : dos)
      if (c == '/') c = '\\';
    return dos;
  }
  void SetTarget(int button, const std::string& title, const std::string& path) {
    std::string key = "HKCU\\Software\\Ketrel\\Ketrel Lumatap Button Support\\Buttons\\" + std::to_string(button);
    Reg({"add", key, "/v", "Title", "/t", "REG_SZ", "/d", title, "/f"});
    Reg({"add", key, "/v", "Path", "/t", "REG_SZ", "/d", path, "/f"});
  }
  // The lines the program wrote so far, waiting until there are count of them.
  std::vector<std::string> Started(size_t count) {
    std::vector<std::string> lines;
    lumatap::test::wait_until(std::to_string(count) + " programs started", 10s, [&] {
      lines.clear();
      std::ifstream in(started_);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      return lines.size() >= count;
    });
    return lines;
  }

  std::unique_ptr<NotificationBus> bus_;
  fs::path started_, program_;
};

TEST_F(KeyPress, APhysicalKeyStartsAProgramWithArgumentsAQuotedPathOrAnAddressWithoutScheme) {
  struct Case {
    const char* key;
    int button;
    std::string stored;
    std::string started;
  } cases[] = {
      {"XF86Mail", 203, DosPath(program_) + " -q", program_.string() + "|-q"},
      {"XF86Search", 204, "\"C:\\my tools\\app.exe\" /x \"two words\"",
       (prefix_ / "drive_c/my tools/app.exe").string() + "|/x|two words"},
      {"XF86WWW", 201, "www.example.org", program_.string() + "|--url|http://www.example.org"},
  };
  size_t count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    SetTarget(c.button, "Mine", c.stored);
    lumatap::test::press_keys({c.key});
    auto lines = Started(++count);
    ASSERT_EQ(lines.size(), count) << "nothing started for " << c.key << "\n" << ShellLog() << Logs();
    EXPECT_EQ(lines.back(), c.started);
  }
  EXPECT_EQ(bus_->next_notice(200ms), "") << "a start that worked was reported as failed";
}

TEST_F(KeyPress, AStartThatFailsIsToldToTheUserNamingTheButton) {
  SetTarget(202, "My tool", "Z:\\nowhere\\app -q");
  ASSERT_TRUE(lumatap::test::press_keys({"XF86Favorites"}));
  EXPECT_EQ(bus_->next_notice(),
            "Lumatap buttons|The Shopping button could not start \u201CMy tool\u201D|"
            "\u201CZ:\\nowhere\\app -q\u201D is in a folder that was not found. "
            "Open the button configuration to give the button something else.")
      << Logs();
  EXPECT_TRUE(Started(0).empty());
}

}  // namespace
}  // namespace lumatap::e2e
