#include "login_session.h"

#include <X11/Xlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "autostart.h"
#include "programs.h"
#include "wait.h"

namespace lumatap::test {

using namespace std::chrono_literals;

void LoginSession::SetUp() {
  fs::create_directories(home_);
  fs::create_directory(runtime_);
  ::chmod(runtime_.c_str(), 0700);
  ::setenv("HOME", home_.c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  ::setenv("XDG_CURRENT_DESKTOP", "Lumatest", 1);
  for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "LUMATAP_PREFIX", "LUMATAP_SETUP_PRIVATE_HOME",
                        "LUMATAP_SHELL_LOG", "LUMATAP_BUILD_DIR", "DISPLAY", "WAYLAND_DISPLAY"})
    ::unsetenv(v);
  const fs::path bus_log = dir_ / "bus.log";
  bus_ = lumatap::test::start({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, {.log = bus_log});
  std::string address;
  ASSERT_TRUE(wait_until("the session bus's address", 10s, [&] {
    std::string said = read_file(bus_log);
    address = said.substr(0, said.find('\n'));
    return said.find('\n') != std::string::npos;
  })) << read_file(bus_log);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

void LoginSession::TearDown() {
  for (Process& p : started_) {
    p.terminate();
    (void)p.ends(5s);  // one that will not end is killed with the fixture
  }
  if (HasFailure()) {
    dir_.keep();
    std::printf("session files kept in %s%s\n", dir_.path().c_str(), logs(dir_.path()).c_str());
  }
}

std::string LoginSession::run(const std::vector<std::string>& argv, int* exit_code, const StartOptions& how) {
  Output o = lumatap::test::run(argv, how);
  if (exit_code) *exit_code = o.exit_code;
  return o.out + o.err;
}

int LoginSession::start(const XvfbDisplay& display, const std::vector<std::string>& argv) {
  // Named by the program (an entry's command may start it through env) and the display.
  const fs::path log =
      dir_ / (fs::path(argv.at(argv.size() - 1)).filename().string() + "-x" + display.name().substr(1) + ".log");
  started_.push_back(lumatap::test::start(argv, {.env = {"DISPLAY=" + display.name()}, .log = log}));
  return started_.back().pid();
}

std::vector<int> LoginSession::log_in(const XvfbDisplay& display, const std::vector<fs::path>& folders) {
  std::vector<int> pids;
  for (AutostartCommand& c : autostart_commands(folders, "Lumatest")) pids.push_back(start(display, c.argv));
  return pids;
}

std::vector<int> LoginSession::log_in(const XvfbDisplay& display) {
  return log_in(display, {home_ / ".config/autostart"});
}

fs::path LoginSession::keyd_socket(const XvfbDisplay& display) const {
  return runtime_ / ("lumatap/buttons-keyd-x" + display.name().substr(1) + ".socket");
}

namespace {
bool grab_refused = false;
int note_refusal(Display*, XErrorEvent* e) {
  if (e->error_code == BadAccess) grab_refused = true;
  return 0;
}
}  // namespace

bool LoginSession::key_taken(const XvfbDisplay& display, const char* keysym) {
  Display* d = XOpenDisplay(display.name().c_str());
  if (!d) return false;
  auto previous = XSetErrorHandler(note_refusal);
  grab_refused = false;
  KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym));
  Window root = DefaultRootWindow(d);
  XGrabKey(d, code, AnyModifier, root, True, GrabModeAsync, GrabModeAsync);
  XSync(d, False);
  bool taken = grab_refused;
  XUngrabKey(d, code, AnyModifier, root);
  XSync(d, False);
  XSetErrorHandler(previous);
  XCloseDisplay(d);
  return taken;
}

void LoginSession::press_key(const XvfbDisplay& display, const char* keysym) {
  int status = -1;
  std::string out = run({"xdotool", "key", keysym}, &status, {.env = {"DISPLAY=" + display.name()}});
  EXPECT_EQ(status, 0) << out;
}

void LoginSession::mark_button(int id) {
  // Beside its marks, so the script names no path of its own.
  const fs::path program = dir_ / "mark";
  write_file(program, "#!/bin/sh\necho \"$DISPLAY\" >>\"$(dirname \"$0\")/" + marks_.filename().string() + "\"\n");
  fs::permissions(program, fs::perms::owner_all);
  const std::string key = "HKCU\\Software\\Ketrel\\Ketrel Lumatap Button Support\\Buttons\\" + std::to_string(id);
  const std::string reg = (build_ / "bin/reg").string();
  for (const auto& [name, value] : {std::pair<std::string, std::string>{"Title", "Mark"},
                                    std::pair<std::string, std::string>{"Path", "Z:" + program.string()}}) {
    int status = -1;
    std::string out = run({reg, "add", key, "/v", name, "/t", "REG_SZ", "/d", value, "/f"}, &status);
    ASSERT_EQ(status, 0) << out;
  }
}

std::vector<std::string> LoginSession::marks() const {
  std::vector<std::string> out;
  std::istringstream in(read_file(marks_));
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace lumatap::test
