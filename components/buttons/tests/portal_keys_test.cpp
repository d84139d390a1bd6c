// The key service against the desktop's global-shortcuts portal on a private
// bus: the real xdg-desktop-portal frontend with the test desktop behind it.
// Presses arrive as the portal's Activated signals; the service acts on them
// as on grabbed keys.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>

#include "buttons.h"
#include "buttons_fixture.h"
#include "portal_bus.h"
#include "process.h"
#include "registry/registry.h"
#include "temp_dir.h"
#include "wait.h"
#include "xvfb_display.h"

namespace lumatap::buttons::test {
namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

using lumatap::test::read_file;
using lumatap::test::wait_until;

// One running lumatap-keyd with its own runtime folder, log and shell log.
class Keyd {
 public:
  // In a session on bus (empty: none), Wayland or not, with an X display (empty: none).
  Keyd(const std::string& dir, const std::string& bus, bool wayland = true, const std::string& display = {})
      : dir_(dir),
        // The service's socket is named by its display session.
        socket_(dir + "/run/lumatap/buttons-keyd" +
                (!display.empty() ? "-x" + display.substr(1)
                 : wayland        ? "-wl-wayland-lumatest"
                                  : "") +
                ".socket") {
    fs::create_directories(dir_ + "/run");
    ::chmod((dir_ + "/run").c_str(), 0700);
    // An empty value removes the variable.
    auto set = [](const char* name, const std::string& v) {
      return v.empty() ? std::string(name) : name + ("=" + v);
    };
    process_ = lumatap::test::start(
        {bin_dir() + "/lumatap-keyd"},
        {.env = {"XDG_RUNTIME_DIR=" + dir_ + "/run", "LUMATAP_SHELL_LOG=" + shell_log(),
                 set("DBUS_SESSION_BUS_ADDRESS", bus),
                 set("WAYLAND_DISPLAY", wayland ? "wayland-lumatest" : ""), set("DISPLAY", display),
                 "XDG_SESSION_TYPE",
                 // A GLib critical is a fault of ours: it ends the service, and the test fails.
                 "G_DEBUG=fatal-criticals"},
         .log = log()});
  }
  ~Keyd() {
    process_.terminate();
    process_.ends(20s);  // else killed
  }
  std::string log() const { return dir_ + "/keyd.log"; }
  std::string shell_log() const { return dir_ + "/shell.log"; }
  bool logged(const std::string& text, std::chrono::milliseconds within = 20s) const {
    return wait_until("\"" + text + "\" in the key service's log", within,
                      [&] { return read_file(log()).find(text) != std::string::npos; });
  }
  bool launched(const std::string& target) const {
    return wait_until(target + " started", 20s,
                      [&] { return read_file(shell_log()).find(target) != std::string::npos; });
  }
  // A connection to the service with line sent, or -1.
  int request(const std::string& line) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket_.c_str(), sizeof addr.sun_path - 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (!wait_until("a connection to the key service", 20s,
                    [&] { return ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0; }) ||
        ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  // A page's advisor holding the button: the presses come to it.
  int steal(int id) {
    int fd = request("STEAL " + std::to_string(id) + " " + std::string(kStealIdentifier) + "\n");
    if (fd >= 0 && read_line(fd) == "STOLEN " + std::to_string(id)) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
  }
  // What became of a press the press tool would send.
  std::string press(int id) {
    int fd = request("PRESS " + std::to_string(id) + "\n");
    std::string answer = fd >= 0 ? read_line(fd) : "";
    if (fd >= 0) ::close(fd);
    return answer;
  }
  // The advisor at fd is handed a press of the button and takes it.
  static bool take(int fd, int id) {
    std::string answer = "TAKEN " + std::to_string(id) + "\n";
    return read_line(fd) == "PRESSED " + std::to_string(id) &&
           ::write(fd, answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
  }
  static std::string read_line(int fd, int timeout_ms = 10000) {
    std::string line;
    char c;
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, timeout_ms) <= 0 || ::read(fd, &c, 1) != 1) return line.empty() ? "" : line;
      if (c == '\n') return line;
      line += c;
    }
  }

 private:
  std::string dir_;
  std::string socket_;
  lumatap::test::Process process_;
};

class PortalKeys : public ButtonsTest {
 protected:
  void SetUp() override {
    ButtonsTest::SetUp();
    // A session whose ANSI code page is 1252 (a UTF-8 locale's would be UTF-8).
    ::setenv("LC_ALL", "en_US", 1);
    write_original(203, simple("Ketrel Web Mail", "http://mail.example/"));
    write_original(204, simple("Search", "http://search.example/"));
    write_original(202, simple("Caf\xe9 list", "http://fav.example/"));  // code page 1252
  }
  std::string folder(const std::string& name) { return prefix_ + "/" + name; }
};

TEST_F(PortalKeys, EachButtonIsBoundWithItsKeyAndTitleAndItsActivationActs) {
  PortalBus desktop(folder("d"));
  ASSERT_FALSE(desktop.address().empty()) << desktop.error();
  Keyd keyd(folder("k"), desktop.address());
  ASSERT_TRUE(desktop.wait_bound("mail", 20s)) << read_file(keyd.log()) << desktop.logs();
  EXPECT_TRUE(keyd.logged("keys: global-shortcuts portal: Wayland session")) << read_file(keyd.log());
  EXPECT_TRUE(keyd.logged("11 of 11 shortcuts bound")) << read_file(keyd.log());
  EXPECT_TRUE(keyd.logged("0 keys grabbed")) << read_file(keyd.log());

  std::map<std::string, std::pair<std::string, std::string>> bound;
  for (const auto& b : desktop.bound()) bound[b.id] = {b.description, b.trigger};
  EXPECT_EQ(bound.size(), 11u);  // people has two keys
  struct Case {
    const char* id;
    const char* description;
    const char* trigger;
  } cases[] = {{"mail", "Ketrel Web Mail", "XF86Mail"},
               {"search", "Search", "XF86Search"},
               {"fav", "Caf\xc3\xa9 list", "XF86Favorites"},  // as UTF-8
               {"people", "people", "XF86Community"},         // no title: its name
               {"people-2", "people", "XF86Messenger"},       // its second key, the same button
               {"print", "print", "Print"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(bound[c.id].first, c.description);
    EXPECT_EQ(bound[c.id].second, c.trigger);
  }

  // Nobody holds the button: its setting starts.
  EXPECT_EQ(desktop.activate("mail"), 1);
  EXPECT_TRUE(keyd.launched("http://mail.example/")) << read_file(keyd.shell_log()) << read_file(keyd.log());
  // An open Brisklet's advisor holds it: the press goes there instead.
  int advisor = keyd.steal(203);
  ASSERT_GE(advisor, 0) << read_file(keyd.log());
  EXPECT_EQ(desktop.activate("mail"), 1);
  EXPECT_TRUE(Keyd::take(advisor, 203));
  // The second key of a button is that button too.
  int people = keyd.steal(205);
  ASSERT_GE(people, 0) << read_file(keyd.log());
  EXPECT_EQ(desktop.activate("people-2"), 1);
  EXPECT_TRUE(Keyd::take(people, 205));
  ::close(people);
  // A shortcut the service never bound is not a press.
  EXPECT_EQ(desktop.activate("no-such-button"), 0);
  ::close(advisor);
  std::string shell = read_file(keyd.shell_log());
  const std::string start = "file=\"http://mail.example/\"";
  EXPECT_EQ(shell.find(start), shell.rfind(start)) << "started twice: " << shell;
}

// A portal the bus has to start may take seconds to answer: the service's
// clients are served meanwhile, and the keys are bound once it is there.
TEST_F(PortalKeys, ClientsAreServedWhileTheBusStartsASlowPortal) {
  PortalBus desktop(folder("d"), PortalBus::Portal::Slow);
  ASSERT_FALSE(desktop.address().empty()) << desktop.error();
  Keyd keyd(folder("k"), desktop.address());
  ASSERT_TRUE(keyd.logged("listening on")) << read_file(keyd.log());
  EXPECT_EQ(keyd.press(204), "DONE 204 launched") << read_file(keyd.log());
  int advisor = keyd.steal(203);
  EXPECT_GE(advisor, 0) << read_file(keyd.log());
  // Both answered while the portal was still on its way.
  EXPECT_FALSE(desktop.portal_on_bus()) << "answered only after the portal had started";
  ASSERT_TRUE(desktop.wait_bound("mail", PortalBus::kSlowStart + 20s))
      << read_file(keyd.log()) << desktop.logs();
  EXPECT_TRUE(keyd.logged("keys: global-shortcuts portal: Wayland session")) << read_file(keyd.log());
  EXPECT_EQ(desktop.activate("mail"), 1);
  EXPECT_TRUE(Keyd::take(advisor, 203));
  ::close(advisor);
}

// The key table is the machine's configuration: a key name that is not
// UTF-8 (no keysym is) loses its trigger, not the binding.
TEST_F(PortalKeys, AKeyNameThatIsNoKeysymLeavesTheTriggerToTheDesktop) {
  HKEY key = nullptr;
  ASSERT_EQ(
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKeysKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  for (const char* name : {"\xe9Mail", "XF86Search"}) {
    std::string id = name[0] == 'X' ? "204" : "203";
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(id.c_str()), 4),
              ERROR_SUCCESS);
  }
  RegCloseKey(key);
  PortalBus desktop(folder("d"));
  ASSERT_FALSE(desktop.address().empty()) << desktop.error();
  Keyd keyd(folder("k"), desktop.address());
  ASSERT_TRUE(desktop.wait_bound("mail", 20s)) << read_file(keyd.log()) << desktop.logs();
  std::map<std::string, std::string> triggers;
  for (const auto& b : desktop.bound()) triggers[b.id] = b.trigger;
  EXPECT_EQ(triggers["mail"], "");
  EXPECT_EQ(triggers["search"], "XF86Search");
  EXPECT_EQ(desktop.activate("mail"), 1);
  EXPECT_TRUE(keyd.launched("http://mail.example/")) << read_file(keyd.log());
}

// The portal restarted by the desktop, or gone until asked for (the bus
// starts it on demand, as desktops install it): bound again either way.
TEST_F(PortalKeys, WhenThePortalComesBackTheButtonsAreBoundAgain) {
  for (bool restarted_by_desktop : {true, false}) {
    SCOPED_TRACE(restarted_by_desktop ? "restarted by the desktop" : "started again on demand");
    std::string at = folder(restarted_by_desktop ? "r" : "a");
    PortalBus desktop(at + "d");
    ASSERT_FALSE(desktop.address().empty()) << desktop.error();
    Keyd keyd(at + "k", desktop.address());
    ASSERT_TRUE(desktop.wait_bound("search", 20s)) << read_file(keyd.log()) << desktop.logs();
    std::string first = desktop.bound().front().session;

    ASSERT_TRUE(desktop.stop_portal());
    EXPECT_TRUE(keyd.logged("the portal went away")) << read_file(keyd.log());
    if (restarted_by_desktop) {
      ASSERT_TRUE(desktop.start_portal()) << desktop.logs();
    }
    ASSERT_TRUE(desktop.wait_bound("search", 20s, first)) << read_file(keyd.log()) << desktop.logs();
    EXPECT_EQ(desktop.activate("search"), 2);  // the new session's and the gone portal's
    EXPECT_TRUE(keyd.launched("http://search.example/")) << read_file(keyd.log());
    // A portal that only restarted is no news for the user.
    EXPECT_TRUE(desktop.notices().empty());
  }
}

// The user takes the shortcuts back on the desktop: the keys are no longer
// caught, and the service says so.
TEST_F(PortalKeys, WhenTheDesktopEndsTheSessionTheUserIsTold) {
  PortalBus desktop(folder("d"));
  ASSERT_FALSE(desktop.address().empty()) << desktop.error();
  Keyd keyd(folder("k"), desktop.address());
  ASSERT_TRUE(desktop.wait_bound("mail", 20s)) << read_file(keyd.log()) << desktop.logs();
  ASSERT_TRUE(keyd.logged("11 of 11 shortcuts bound")) << read_file(keyd.log());
  ASSERT_TRUE(desktop.end_sessions());
  EXPECT_TRUE(keyd.logged("portal: the desktop ended the buttons' shortcuts session"))
      << read_file(keyd.log()) << desktop.logs();
  EXPECT_TRUE(desktop.wait_notice("the desktop ended the buttons' shortcuts session", 20s))
      << read_file(keyd.log());
}

// The desktop's no, and sessions without any way to catch keys: the user is
// told once, in words, through the desktop's notifications.
TEST_F(PortalKeys, WithoutAWayToCatchTheKeysTheUserIsTold) {
  struct Case {
    const char* name;
    PortalBus::Portal portal;
    std::vector<std::string> backend;
    bool wayland;
    const char* logged;
    const char* told;
  } cases[] = {
      {"bind refused",
       PortalBus::Portal::Running,
       {"--bind-answer", "2"},
       true,
       "portal: the desktop refused the buttons' shortcuts",
       "the desktop refused the buttons' shortcuts (answer 2)"},
      {"bind declined",
       PortalBus::Portal::Running,
       {"--bind-answer", "1"},
       true,
       "portal: the buttons' shortcuts were declined",
       "the buttons' shortcuts were declined on the desktop"},
      {"no portal on Wayland",
       PortalBus::Portal::None,
       {},
       true,
       "keys: none: this Wayland session's desktop offers no",
       "this Wayland session's desktop offers no global-shortcuts portal"},
      {"no portal, no display",
       PortalBus::Portal::None,
       {},
       false,
       "keys: none: there is no display",
       "there is no display and no global-shortcuts portal"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string at = folder(std::to_string(n++));
    PortalBus desktop(at + "d", c.portal, c.backend);
    ASSERT_FALSE(desktop.address().empty()) << desktop.error();
    Keyd keyd(at + "k", desktop.address(), c.wayland);
    EXPECT_TRUE(keyd.logged(c.logged)) << read_file(keyd.log()) << desktop.logs();
    EXPECT_TRUE(desktop.wait_notice(c.told, 20s)) << read_file(keyd.log());
    auto notices = desktop.notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("Tab"), std::string::npos) << notices[0];  // what still works
    // The service goes on serving its clients.
    int advisor = keyd.steal(203);
    EXPECT_GE(advisor, 0);
    ::close(advisor);
  }
}

// An X11 desktop with the portal: its shortcuts, not grabs; where it says
// no, the keys are grabbed after all and the user is not bothered.
TEST_F(PortalKeys, AnX11DesktopsPortalComesFirstAndItsNoFallsBackToGrabs) {
  lumatap::test::XvfbDisplay display;
  struct Case {
    const char* name;
    std::vector<std::string> backend;
    const char* logged;
  } cases[] = {
      {"bound",
       {},
       "keys: global-shortcuts portal: X11 session whose desktop offers the global-shortcuts portal"},
      {"refused", {"--bind-answer", "2"}, "keys: X11 key grabs: the portal refused;"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string at = folder("x" + std::to_string(n++));
    PortalBus desktop(at + "d", PortalBus::Portal::Running, c.backend);
    ASSERT_FALSE(desktop.address().empty()) << desktop.error();
    Keyd keyd(at + "k", desktop.address(), false, display.name());
    EXPECT_TRUE(keyd.logged(c.logged)) << read_file(keyd.log()) << desktop.logs();
    if (c.backend.empty()) {
      EXPECT_TRUE(keyd.logged(", 0 keys grabbed")) << read_file(keyd.log());
      ASSERT_TRUE(desktop.wait_bound("mail", 20s)) << read_file(keyd.log());
      EXPECT_EQ(desktop.activate("mail"), 1);
    } else {
      // The physical key, as the X server sends it.
      ASSERT_EQ(lumatap::test::run({"xdotool", "key", "XF86Mail"}, {.env = {"DISPLAY=" + display.name()}})
                    .exit_code,
                0);
    }
    EXPECT_TRUE(keyd.launched("file=\"http://mail.example/\"")) << read_file(keyd.log());
    EXPECT_TRUE(desktop.notices().empty());
  }
}

// Two graphical sessions, each with its bus, its desktop and its service:
// each binds its own, and a press in one reaches only that one's service.
TEST_F(PortalKeys, TwoSessionsBindSeparately) {
  PortalBus a(folder("a")), b(folder("b"));
  ASSERT_FALSE(a.address().empty()) << a.error();
  ASSERT_FALSE(b.address().empty()) << b.error();
  Keyd keyd_a(folder("ka"), a.address()), keyd_b(folder("kb"), b.address());
  ASSERT_TRUE(a.wait_bound("mail", 20s)) << read_file(keyd_a.log()) << a.logs();
  ASSERT_TRUE(b.wait_bound("mail", 20s)) << read_file(keyd_b.log()) << b.logs();
  int held_a = keyd_a.steal(203), held_b = keyd_b.steal(203);
  ASSERT_GE(held_a, 0);
  ASSERT_GE(held_b, 0);
  EXPECT_EQ(b.activate("mail"), 1);
  EXPECT_TRUE(Keyd::take(held_b, 203));
  EXPECT_EQ(Keyd::read_line(held_a, 300), "");
  EXPECT_EQ(a.activate("mail"), 1);
  EXPECT_TRUE(Keyd::take(held_a, 203));
  EXPECT_EQ(Keyd::read_line(held_b, 300), "");
  ::close(held_a);
  ::close(held_b);
}

}  // namespace
}  // namespace lumatap::buttons::test
