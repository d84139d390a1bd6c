#include "login_session.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "autostart.h"
#include "process.h"

extern char** environ;

namespace lumatap::test {

using namespace std::chrono_literals;

std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

void LoginSession::SetUp() {
  const char* b = std::getenv("LUMATAP_BINARY_DIR");
  const char* s = std::getenv("LUMATAP_SOURCE_DIR");
  ASSERT_TRUE(b && s);
  build_ = b;
  source_ = s;
  // Short: the sockets below it have a length limit.
  std::string tmpl = (fs::temp_directory_path() / "login-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  dir_ = tmpl;
  home_ = dir_ / "home";
  runtime_ = dir_ / "run";
  marks_ = dir_ / "marks";
  fs::create_directories(home_);
  fs::create_directory(runtime_);
  ::chmod(runtime_.c_str(), 0700);
  ::setenv("HOME", home_.c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  ::setenv("XDG_CURRENT_DESKTOP", "Lumatest", 1);
  for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "LUMATAP_PREFIX", "LUMATAP_SETUP_PRIVATE_HOME",
                        "LUMATAP_SHELL_LOG", "LUMATAP_BUILD_DIR", "DISPLAY", "WAYLAND_DISPLAY"})
    ::unsetenv(v);
  // The session's own bus, as a login gives it.
  std::string bus = run("dbus-daemon --session --fork --print-address=1 --print-pid=1");
  std::istringstream lines(bus);
  std::string address;
  lines >> address >> bus_pid_;
  ASSERT_FALSE(address.empty()) << bus;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

void LoginSession::TearDown() {
  for (pid_t pid : started_) {
    if (!ended(pid)) ::kill(pid, SIGTERM);
    eventually([&] { return ended(pid); }, 5s);
  }
  if (bus_pid_ > 0) ::kill(bus_pid_, SIGTERM);
  if (!HasFailure()) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  } else {
    std::printf("session files kept in %s\n", dir_.c_str());
  }
}

std::string LoginSession::run(const std::string& command, int* exit_code) {
  std::string out;
  FILE* p = ::popen((command + " 2>&1 </dev/null").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = ::pclose(p);
  if (exit_code) *exit_code = lumatap::test::exit_code(status);
  return out;
}

pid_t LoginSession::start(const XvfbDisplay& display, std::vector<std::string> args) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.emplace_back(*e);
  env.push_back("DISPLAY=" + display.name());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0) << args[0];
  if (pid > 0) started_.push_back(pid);
  return pid;
}

std::vector<pid_t> LoginSession::log_in(const XvfbDisplay& display, const std::vector<fs::path>& folders) {
  std::vector<pid_t> pids;
  for (AutostartCommand& c : autostart_commands(folders, "Lumatest"))
    if (pid_t pid = start(display, c.argv); pid > 0) pids.push_back(pid);
  return pids;
}

std::vector<pid_t> LoginSession::log_in(const XvfbDisplay& display) {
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
  std::string out = run("DISPLAY=" + display.name() + " xdotool key " + keysym, &status);
  EXPECT_EQ(status, 0) << out;
}

void LoginSession::mark_button(int id) {
  fs::path program = dir_ / "mark";
  std::ofstream(program) << "#!/bin/sh\necho \"$DISPLAY\" >>" << quote(marks_.string()) << "\n";
  fs::permissions(program, fs::perms::owner_all);
  std::string key = "HKCU\\Software\\Ketrel\\Ketrel Lumatap Button Support\\Buttons\\" + std::to_string(id);
  std::string reg = quote((build_ / "bin/reg").string());
  int status = -1;
  std::string out = run(reg + " add " + quote(key) + " /v Title /t REG_SZ /d Mark /f && " + reg + " add " +
                            quote(key) + " /v Path /t REG_SZ /d " + quote("Z:" + program.string()) + " /f",
                        &status);
  ASSERT_EQ(status, 0) << out;
}

std::vector<std::string> LoginSession::marks() const {
  std::vector<std::string> out;
  std::ifstream in(marks_);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

bool LoginSession::ended(pid_t pid) {
  int status = 0;
  pid_t r = ::waitpid(pid, &status, WNOHANG);
  return r == pid || (r < 0 && errno == ECHILD);
}

}  // namespace lumatap::test
