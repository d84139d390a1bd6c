#include "journey.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "programs.h"
#include "wait.h"
#include "x_input.h"
#include "x_windows.h"

namespace lumatap::e2e {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace t = lumatap::test;

void Journey::SetUp() {
  build_ = t::build_dir();
  dir_ = install_.dir();
  prefix_ = install_.prefix();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  t::write_file(dir_ / "journey.txt", std::string(info->test_suite_name()) + "." + info->name() + "\n");
  runtime_ = dir_ / "runtime";
  fs::create_directory(runtime_);
  fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
  shell_log_ = dir_ / "shell.log";

  install_.use_in_this_process();
  Env("LUMATAP_BUILD_DIR", build_.string());
  // Sockets of the key service and of the bridge stay with this journey.
  Env("XDG_RUNTIME_DIR", runtime_.string());
  Env("LUMATAP_SHELL_LOG", shell_log_.string());
  Env("LUMATAP_MESSAGEBOX_LOG", messagebox_log().string());
  if (!std::getenv("LANG")) Env("LANG", "C.UTF-8");
  MakeDesktop();
  BriskletTest::SetUp();
  if (HasFatalFailure()) return;

  // The key service as tools/run starts it, but as our child, so it ends with us.
  std::vector<std::string> keyd_env;
  for (const auto& [name, value] : keyd_env_) keyd_env.push_back(value.empty() ? name : name + "=" + value);
  keyd_ = t::start({(install_.support_folder() / "lumatap-keyd").string()},
                   {.env = keyd_env, .log = dir_ / "keyd.log"});
  // One service per display: its socket is named by the display (":3" is "x3").
  fs::path socket = runtime_ / ("lumatap/buttons-keyd-x" + t::program_display().name().substr(1) + ".socket");
  ASSERT_TRUE(t::wait_until("the key service's socket", [&] { return fs::exists(socket); }))
      << read_file(dir_ / "keyd.log");
  // The socket comes before the keys are caught; a key pressed in between is not caught.
  ASSERT_TRUE(t::wait_until("the key service catching keys", [&] {
    return read_file(dir_ / "keyd.log").find("keys: ") != std::string::npos;
  })) << read_file(dir_ / "keyd.log");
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
  t::Output o = t::run({(install_.support_folder() / "lumatap-mirror").string()});
  ASSERT_EQ(o.exit_code, 0) << o.out << o.err;
}

void Journey::TearDown() {
  if (t::alive(brisklet_pid_)) t::kill_process(brisklet_pid_);
  driver_.reset();
  keyd_.terminate();
  EXPECT_TRUE(keyd_.ends(10s));
  BriskletTest::TearDown();
}

void Journey::Env(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

void Journey::Start() {
  driver_ = std::make_unique<WebDriver>((dir_ / "driver.log").string());
  std::string error;
  ASSERT_TRUE(driver_->new_session((build_ / "bin/brisklet.exe").string(), error)) << error << Logs();
  // The driver's Brisklet: the one of this installation.
  std::vector<int> servers = t::find_processes("brisklet.exe", install_.prefix_entry());
  ASSERT_EQ(servers.size(), 1u) << Logs();
  brisklet_pid_ = servers.front();
  // The frames exist once the shell has written them.
  ASSERT_TRUE(t::wait_until("the lower frame", [&] { return driver_->frame(1); })) << driver_->last_answer();
  // The shell presses the initial button once both frames have loaded.
  ASSERT_TRUE(WaitFor("top.buttonPanel.fLoaded && top.buttonPanel.lastclickedbutton != null", "true"))
      << Logs();
}

void Journey::Stop() {
  driver_.reset();
  // Ending the session leaves the program running; end it as the user's logout would.
  if (t::alive(brisklet_pid_)) ::kill(brisklet_pid_, SIGTERM);
  EXPECT_TRUE(BriskletEnds(std::chrono::seconds(15)));
}

bool Journey::BriskletRunning() const { return t::alive(brisklet_pid_); }

bool Journey::BriskletEnds(std::chrono::seconds within) const {
  return t::ends(brisklet_pid_, within);
}

bool Journey::WaitFor(const std::string& expression, const std::string& wanted, std::chrono::seconds within) {
  std::string got;
  ::testing::AssertionResult shown = t::wait_until(expression + " giving \"" + wanted + "\"", within,
                                                   [&] { return (got = driver_->js(expression)) == wanted; });
  if (!shown) ADD_FAILURE() << shown.message() << "; it gave \"" << got << "\"";
  return shown;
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
  std::string where;
  int x = 0, y = 0, client_height = 0;
  t::Geometry g;
  // The page may already have its fitted height while the window is still
  // being resized to it: point and window are read again until they agree.
  // By class: the caption is in the user's language.
  bool agree = t::wait_until("the window as tall as its page", 10s, [&] {
    where = Lower(where_script);
    if (std::sscanf(where.c_str(), "%d %d %d", &x, &y, &client_height) != 3) return false;
    g = t::geometry(t::brisklet_window(brisklet_pid_));
    return g.height >= client_height;
  });
  ASSERT_TRUE(agree) << "no main window to click in: page says " << where << ", window height " << g.height;
  int caption = g.height - client_height;
  t::click_at(g.x + x, g.y + caption + y, count);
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
  ASSERT_TRUE(t::wait_until("the panel's frame", 5s, [&] { return driver_->frame(0); }));
  EXPECT_TRUE(driver_->click("#" + button)) << button << ": " << driver_->last_answer();
  ASSERT_TRUE(driver_->frame(1));
}

bool Journey::FocusBrisklet() {
  std::string window = t::brisklet_window(brisklet_pid_);
  if (window.empty()) return false;
  return t::focused_window() == window || t::focus(window);
}

void Journey::Keys(const std::string& keys) {
  ASSERT_TRUE(FocusBrisklet()) << "no Brisklet window to type into";
  std::vector<std::string> names;
  std::istringstream in(keys);
  for (std::string k; in >> k;) names.push_back(k);
  t::press_keys(names, 40);
}

void Journey::TypeKeys(const std::string& text) {
  ASSERT_TRUE(FocusBrisklet()) << "no Brisklet window to type into";
  t::type_text(text, 40);
}

std::string Journey::Press(int button) {
  std::string out = t::run({(install_.support_folder() / "press").string(), std::to_string(button)}).out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

int Journey::DimmedPanelButtons() {
  return std::atoi(Lower("(function (p) { var n = 0; for (var b in p.buttons) "
                         "if (p.document.getElementById(b).style.opacity !== '') n++; return String(n); })"
                         "(top.buttonPanel)")
                       .c_str());
}

}  // namespace lumatap::e2e
