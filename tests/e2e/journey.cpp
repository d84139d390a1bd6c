#include "journey.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace lumatap::e2e {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

namespace {

bool alive(int pid) {
  if (pid <= 0) return false;
  // A zombie counts as ended: its parent, not we, reaps it.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

}  // namespace

std::string capture(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Journey::SetUp() {
  const char* b = std::getenv("LUMATAP_BINARY_DIR");
  const char* s = std::getenv("LUMATAP_SOURCE_DIR");
  ASSERT_TRUE(b && s);
  build_ = b;
  source_ = s;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Short: socket paths below it have a length limit.
  std::string tmpl = (fs::temp_directory_path() / "e2e-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  dir_ = tmpl;
  std::ofstream(dir_ / "journey.txt") << info->test_suite_name() << "." << info->name() << "\n";
  prefix_ = dir_ / "prefix";
  runtime_ = dir_ / "runtime";
  fs::create_directory(runtime_);
  ::chmod(runtime_.c_str(), 0700);
  shell_log_ = dir_ / "shell.log";

  Env("LUMATAP_PREFIX", prefix_.string());
  Env("LUMATAP_BUILD_DIR", build_.string());
  Env("LUMATAP_SETUP_PRIVATE_HOME", "1");
  // Sockets of the key service and of the bridge stay with this journey.
  Env("XDG_RUNTIME_DIR", runtime_.string());
  Env("LUMATAP_SHELL_LOG", shell_log_.string());
  Env("LUMATAP_MESSAGEBOX_LOG", (dir_ / "messageboxes.log").string());
  if (!std::getenv("LANG")) Env("LANG", "C.UTF-8");
  MakeDesktop();
  std::string setup = quote((source_ / "tools/setup-prefix").string()) + " >" +
                      quote((dir_ / "setup.log").string()) + " 2>&1";
  ASSERT_EQ(std::system(setup.c_str()), 0) << read_file(dir_ / "setup.log");

  display_ = std::make_unique<lumatap::test::XvfbDisplay>();

  // The key service as tools/run starts it, but as our child, so it ends with us.
  fs::path keyd = prefix_ / "drive_c/Program Files/Ketrel/Lumatap Button Support/lumatap-keyd";
  keyd_pid_ = ::fork();
  if (keyd_pid_ == 0) {
    int log = ::open((dir_ / "keyd.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (log >= 0) {
      ::dup2(log, 1);
      ::dup2(log, 2);
    }
    for (const auto& [name, value] : keyd_env_)
      value.empty() ? ::unsetenv(name.c_str()) : ::setenv(name.c_str(), value.c_str(), 1);
    ::execl(keyd.c_str(), "lumatap-keyd", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // One service per display: its socket is named by the display (":3" is "x3").
  fs::path socket = runtime_ / ("lumatap/buttons-keyd-x" + display_->name().substr(1) + ".socket");
  for (int i = 0; i < 400 && !fs::exists(socket); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(fs::exists(socket)) << read_file(dir_ / "keyd.log");
  // The socket comes before the keys are caught; a key pressed in between is not caught.
  for (int i = 0; i < 400 && read_file(dir_ / "keyd.log").find("keys: ") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_NE(read_file(dir_ / "keyd.log").find("keys: "), std::string::npos) << read_file(dir_ / "keyd.log");
}

void Journey::MakeDesktop() {
  desktop_ = std::make_unique<lumatap::test::PrivateDesktop>(dir_ / "desktop");
  desktop_->apply();
  Env("LUMATAP_RECORDER_OUT", recorder_out().string());
  const std::string recorder = (build_ / "bin/lumatap_shell_execute_recorder").string();
  desktop_->add_application("org.example.Notes.desktop",
                            "Name=Notes\nName[de]=Notizen\nExec=" + recorder +
                                " --notes %F\nCategories=Utility;\nMimeType=text/plain;\n");
  desktop_->add_application(
      "org.example.Browser.desktop",
      "Name=Web Browser\nName[de]=Webbrowser\nExec=" + recorder +
          " --browse %u\nCategories=Network;WebBrowser;\nMimeType=x-scheme-handler/https;\n");
  desktop_->add_application("org.example.Top.desktop", "Name=Top\nExec=" + recorder + "\nTerminal=true\n");
  desktop_->add_directory("Utility.directory", "Name=Accessories\nName[de]=Zubeh\xC3\xB6r\n");
  desktop_->add_directory("Network.directory", "Name=Internet\n");
  desktop_->set_default("x-scheme-handler/https", "org.example.Browser.desktop");
  desktop_->add_chromium_bookmarks(
      "Default",
      R"({"roots": {"bookmark_bar": {"type": "folder", "name": "Bookmarks bar", "children": [
           {"type": "url", "name": "Debian", "url": "https://www.debian.org/"},
           {"type": "folder", "name": "News", "children": [
             {"type": "url", "name": "BBC News", "url": "https://www.bbc.com/news"}]}]}}, "version": 1})");
}

void Journey::Mirror() {
  fs::path mirror = prefix_ / "drive_c/Program Files/Ketrel/Lumatap Button Support/lumatap-mirror";
  ASSERT_EQ(
      std::system((quote(mirror.string()) + " >>" + quote((dir_ / "setup.log").string()) + " 2>&1").c_str()),
      0)
      << read_file(dir_ / "setup.log");
}

void Journey::TearDown() {
  if (alive(brisklet_pid_)) ::kill(brisklet_pid_, SIGTERM);
  driver_.reset();
  if (keyd_pid_ > 0) {
    ::kill(keyd_pid_, SIGTERM);
    ::waitpid(keyd_pid_, nullptr, 0);
  }
  display_.reset();
  if (!HasFailure()) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  } else {
    std::printf("journey files kept in %s\n", dir_.c_str());
  }
}

void Journey::Env(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

std::string Journey::Reg(const std::string& arguments) {
  return capture(quote((build_ / "bin/reg").string()) + " " + arguments);
}

std::string Journey::UserValue(int button, const char* name) {
  std::string out =
      Reg("query " +
          quote("HKCU\\Software\\Ketrel\\Ketrel Lumatap Button Support\\Buttons\\" + std::to_string(button)) +
          " /v " + quote(name));
  // "    NAME    REG_SZ    DATA"
  size_t at = out.find("REG_SZ    ");
  if (at == std::string::npos) return "";
  std::string value = out.substr(at + 10);
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

void Journey::SetMachineType(const std::string& type) {
  Reg("add " + quote("HKLM\\Software\\Ketrel\\Ketrel Lumatap Button Support\\Brisklet\\Configure") +
      " /v 'Machine Type' /t REG_SZ /d " + quote(type) + " /f");
}

void Journey::Start() {
  driver_ = std::make_unique<WebDriver>((dir_ / "driver.log").string());
  std::string error;
  ASSERT_TRUE(driver_->new_session((build_ / "bin/brisklet.exe").string(), error)) << error << Logs();
  std::string children =
      capture("ps -o pid=,comm= --ppid " + std::to_string(driver_->driver_pid()) + " | grep brisklet.exe");
  brisklet_pid_ = std::atoi(children.c_str());
  ASSERT_GT(brisklet_pid_, 0) << children;
  // The frames exist once the shell has written them.
  for (int i = 0; i < 200 && !driver_->frame(1); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(driver_->frame(1)) << driver_->last_answer();
  // The shell presses the initial button once both frames have loaded.
  ASSERT_TRUE(WaitFor("top.buttonPanel.fLoaded && top.buttonPanel.lastclickedbutton != null", "true"))
      << Logs();
}

void Journey::Stop() {
  driver_.reset();
  // Ending the session leaves the program running; end it as the user's logout would.
  if (alive(brisklet_pid_)) ::kill(brisklet_pid_, SIGTERM);
  EXPECT_TRUE(BriskletEnds(std::chrono::seconds(15)));
}

bool Journey::BriskletRunning() const { return alive(brisklet_pid_); }

bool Journey::BriskletEnds(std::chrono::seconds within) const {
  auto end = std::chrono::steady_clock::now() + within;
  while (alive(brisklet_pid_)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

bool Journey::WaitFor(const std::string& expression, const std::string& wanted, std::chrono::seconds within) {
  auto end = std::chrono::steady_clock::now() + within;
  std::string got;
  while ((got = driver_->js(expression)) != wanted) {
    if (std::chrono::steady_clock::now() > end) {
      ADD_FAILURE() << expression << " gave \"" << got << "\", wanted \"" << wanted << "\"";
      return false;
    }
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

bool Journey::WaitForPage(const std::string& page) {
  // And the window fitted to it: a click before the fit may land on what the
  // page shows after it, as no user's would.
  return WaitFor(
      "document.readyState == 'complete' && document.documentElement.scrollHeight <= innerHeight ? "
      "location.pathname.replace(/^.*\\//, '') : ''",
      page);
}

void Journey::Click(const std::string& css) {
  EXPECT_TRUE(driver_->click(css)) << css << ": " << driver_->last_answer();
}

void Journey::Type(const std::string& css, const std::string& text) {
  EXPECT_TRUE(driver_->type(css, text)) << css << ": " << driver_->last_answer();
}

namespace {
// The frame's offset and the page's client height, appended to a point of the frame.
const char kFramePoint[] =
    "var f = window.frameElement ? window.frameElement.getBoundingClientRect() : {left: 0, top: 0}; "
    "return Math.round(f.left + x) + ' ' + Math.round(f.top + y) + ' ' + top.innerHeight;";
}  // namespace

void Journey::ClickRow(const std::string& id, int row, int count) {
  // Real X clicks: the driver's pointer actions do not reach a list box row.
  ClickAt(
      "(function (s) { var r = s.getBoundingClientRect(), h = s.clientHeight / s.size, "
      "x = r.left + s.clientLeft + 20, y = r.top + s.clientTop + h * (" +
          std::to_string(row) + " + 0.5); " + kFramePoint + " })(document.getElementById('" + id + "'))",
      count);
}

void Journey::ClickElement(const std::string& element) {
  ClickAt(
      "(function (e) { var r = e.getBoundingClientRect(), x = r.left + r.width / 2, "
      "y = r.top + r.height / 2; " +
          std::string(kFramePoint) + " })(" + element + ")",
      1);
}

void Journey::ClickAt(const std::string& where_script, int count) {
  std::string where = Lower(where_script);
  int x = 0, y = 0, client_height = 0;
  ASSERT_EQ(std::sscanf(where.c_str(), "%d %d %d", &x, &y, &client_height), 3) << where;
  // By class: the caption is in the user's language. The first window is the main one.
  std::string geometry =
      capture("xdotool search --onlyvisible --classname '^brisklet\\.exe$' getwindowgeometry --shell");
  int wx = -1, wy = -1, wh = -1, windows = 0;
  std::istringstream lines(geometry);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("WINDOW=", 0) == 0 && ++windows > 1) break;
    if (line.rfind("X=", 0) == 0) wx = std::stoi(line.substr(2));
    if (line.rfind("Y=", 0) == 0) wy = std::stoi(line.substr(2));
    if (line.rfind("HEIGHT=", 0) == 0) wh = std::stoi(line.substr(7));
  }
  ASSERT_GE(wh, client_height) << geometry;
  int caption = wh - client_height;
  std::system(("xdotool mousemove " + std::to_string(wx + x) + " " + std::to_string(wy + caption + y) +
               " click --repeat " + std::to_string(count) + " --delay 60 1")
                  .c_str());
}

void Journey::ClickPanelKey(const std::string& key) {
  ClickAt(
      "(function (e, f) { var r = e.getBoundingClientRect(), o = f.getBoundingClientRect(); "
      "return Math.round(o.left + r.left + r.width / 2) + ' ' + Math.round(o.top + r.top + r.height / 2) + "
      "' ' + top.innerHeight; })(top.buttonPanel.document.getElementById('" +
          key +
          "'), "
          "top.buttonPanel.frameElement)",
      1);
}

void Journey::ClickPanel(const std::string& button) {
  for (int i = 0; i < 50 && !driver_->frame(0); ++i) std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(driver_->click("#" + button)) << button << ": " << driver_->last_answer();
  ASSERT_TRUE(driver_->frame(1));
}

bool Journey::FocusBrisklet() {
  std::string window = capture("xdotool search --onlyvisible --classname '^brisklet\\.exe$' | head -n1");
  while (!window.empty() && window.back() == '\n') window.pop_back();
  if (window.empty()) return false;
  std::string focused = capture("xdotool getwindowfocus");
  while (!focused.empty() && focused.back() == '\n') focused.pop_back();
  return focused == window || std::system(("xdotool windowfocus --sync " + window).c_str()) == 0;
}

void Journey::Keys(const std::string& keys) {
  ASSERT_TRUE(FocusBrisklet()) << "no Brisklet window to type into";
  ASSERT_EQ(std::system(("xdotool key --delay 40 " + keys).c_str()), 0) << keys;
}

void Journey::TypeKeys(const std::string& text) {
  ASSERT_TRUE(FocusBrisklet()) << "no Brisklet window to type into";
  ASSERT_EQ(std::system(("xdotool type --delay 40 " + quote(text)).c_str()), 0) << text;
}

std::string Journey::Press(int button) {
  fs::path press = prefix_ / "drive_c/Program Files/Ketrel/Lumatap Button Support/press";
  std::string out = capture(quote(press.string()) + " " + std::to_string(button));
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

int Journey::DimmedPanelButtons() {
  return std::atoi(Lower("(function (p) { var n = 0; for (var b in p.buttons) "
                         "if (p.document.getElementById(b).style.opacity !== '') n++; return String(n); })"
                         "(top.buttonPanel)")
                       .c_str());
}

void Journey::Screenshot(const std::string& name) {
  std::this_thread::sleep_for(300ms);  // let the last paint reach the screen
  fs::path shot = fs::path(lumatap::test::artifacts_dir()) / ("e2e-" + name + ".png");
  EXPECT_TRUE(display_->screenshot(shot.string())) << shot;
}

std::string Journey::Logs() const {
  return "\n--- driver.log\n" + read_file(dir_ / "driver.log") + "\n--- keyd.log\n" +
         read_file(dir_ / "keyd.log") + "\n--- shell.log\n" + read_file(shell_log_);
}

}  // namespace lumatap::e2e
