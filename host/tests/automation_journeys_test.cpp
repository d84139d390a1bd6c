// The real brisklet.exe as an automation server, driven by the automate
// client, with a temporary installation and a private display: the class
// entries a user's start writes, the copy a client's creation starts, the
// window that only hides while a client holds it, and the client's end that
// ends the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program_fixture.h"
#include "win32/registry.h"

namespace {

using namespace host_test;

const char* const kClsid = "{53319393-76CD-11D2-8777-000000000000}";
const std::string kClsidKey = std::string("CLSID\\") + kClsid;

// A default value under HKEY_CLASSES_ROOT; "<none>" when absent.
std::string ClassValue(const std::string& key) {
  char buf[1024];
  LONG size = sizeof buf;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), buf, &size) != ERROR_SUCCESS) return "<none>";
  return std::string(buf, strnlen(buf, size > 0 ? static_cast<std::size_t>(size) : 0));
}

std::string DosPath(const fs::path& unix_path) {
  std::string s = "Z:" + unix_path.string();
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

// The window of one process with the main dialog's caption.
enum class WindowState { kNone, kHidden, kShown };

class AutomationJourney : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    // Registrations and sockets of this test alone, and its own installation
    // for this process too, so the registry reads below see it.
    // Short: WebKit's sandbox puts sockets in it, and socket paths are short.
    run_ = fs::temp_directory_path() / ("lt-" + std::to_string(std::random_device{}()));
    fs::path run = run_;
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    setenv("LUMATAP_PREFIX", prefix_.c_str(), 1);
    setenv("LUMATAP_MESSAGEBOX_LOG", log_.c_str(), 1);
    registration_ = run / "lumatap" / (std::string("class-") + kClsid + ".reg");
  }

  void TearDown() override {
    for (const std::string& pid : started_)
      if (Alive(pid)) std::system(("kill -9 " + pid).c_str());
    for (const std::string& pid : Servers())
      if (Alive(pid)) std::system(("kill -9 " + pid).c_str());
    clients_.clear();
    std::error_code ec;
    fs::remove_all(run_, ec);
    ProgramTest::TearDown();
  }

  // Starts a program in the background; its pid. The subshell's own output
  // goes nowhere first: the shell keeps copies of its output while it opens
  // a FIFO, which would hold our pipe open until the FIFO's other side comes.
  std::string Spawn(const std::string& command, const std::string& log_name, const fs::path& input = {}) {
    std::string in = input.empty() ? "" : " <" + Quote(input);
    std::string pid =
        Trim(Capture("cd " + Quote(dir_) + "; (exec " + command + " >" + Quote(dir_ / log_name) + " 2>&1" +
                     in + ") >/dev/null 2>&1 </dev/null & echo $!"));
    EXPECT_FALSE(pid.empty());
    started_.push_back(pid);
    return pid;
  }

  std::string StartBrisklet(const std::string& args = "", const std::string& env = "",
                            const fs::path& program = {}) {
    fs::path exe = program.empty() ? build_ / "bin/brisklet.exe" : program;
    return Spawn("env " + env + " " + Quote(exe) + " " + args,
                 "brisklet-" + std::to_string(started_.size()) + ".log");
  }

  // automate create Brisklet.Application --until-stdin-closes, reading a
  // FIFO whose writing end the test holds.
  struct Client {
    std::string pid;
    fs::path log;
    std::unique_ptr<std::ofstream> stdin_;
  };
  Client& StartClient() {
    int n = static_cast<int>(clients_.size());
    fs::path fifo = dir_ / ("client-" + std::to_string(n) + ".in");
    std::system(("mkfifo " + Quote(fifo)).c_str());
    auto c = std::make_unique<Client>();
    c->log = dir_ / ("client-" + std::to_string(n) + ".log");
    c->pid = Spawn(Quote(build_ / "bin/automate") + " create Brisklet.Application --until-stdin-closes",
                   c->log.filename().string(), fifo);
    // Opening blocks until the client's side is open too.
    c->stdin_ = std::make_unique<std::ofstream>(fifo);
    clients_.push_back(std::move(c));
    return *clients_.back();
  }

  static void CloseStdin(Client& c) { c.stdin_.reset(); }

  bool Created(const Client& c, std::chrono::milliseconds within = 30s) const {
    return Eventually([&] { return ReadFile(c.log).find("created\n") != std::string::npos; }, within);
  }

  // Every brisklet.exe of this installation.
  std::vector<std::string> Servers() const {
    std::vector<std::string> pids;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
      std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos || !Alive(name)) continue;
      std::vector<std::string> args = CommandLine(name);
      if (args.empty() || fs::path(args[0]).filename() != "brisklet.exe") continue;
      std::string environ = ReadFile(entry.path() / "environ");
      if (environ.find("LUMATAP_PREFIX=" + prefix_.string() + '\0') != std::string::npos)
        pids.push_back(name);
    }
    return pids;
  }

  // The one server besides those already known, once it runs.
  std::string NewServer(const std::vector<std::string>& known, std::chrono::milliseconds within = 20s) const {
    std::string found;
    Eventually(
        [&] {
          for (const std::string& pid : Servers())
            if (std::find(known.begin(), known.end(), pid) == known.end()) found = pid;
          return !found.empty();
        },
        within);
    return found;
  }

  // GTK gives the process a small unmapped leader window with the same name;
  // the dialog is the big one.
  static std::string WindowOf(const std::string& pid, std::string* info = nullptr) {
    std::string ids =
        Capture("xdotool search --pid " + pid + " --name '" + std::string(kCaption) + "' 2>/dev/null");
    std::istringstream lines(ids);
    std::string id;
    while (std::getline(lines, id)) {
      std::string about = Capture("xwininfo -id " + id + " 2>/dev/null");
      std::size_t w = about.find("Width: ");
      if (w != std::string::npos && std::atoi(about.c_str() + w + 7) > 100) {
        if (info) *info = about;
        return id;
      }
    }
    return {};
  }

  static WindowState StateOf(const std::string& pid) {
    std::string info;
    if (WindowOf(pid, &info).empty()) return WindowState::kNone;
    return info.find("Map State: IsViewable") != std::string::npos ? WindowState::kShown
                                                                   : WindowState::kHidden;
  }

  static bool Becomes(const std::string& pid, WindowState wanted, std::chrono::milliseconds within) {
    return Eventually([&] { return StateOf(pid) == wanted; }, within);
  }

  // Shown and fitted to the lower page, so it no longer moves.
  static bool Settles(const std::string& pid, std::chrono::milliseconds within = 30s) {
    static const int unfitted = kTemplateClientHeight + CaptionHeight();
    return Eventually(
        [&] {
          if (StateOf(pid) != WindowState::kShown) return false;
          int h = GeometryOf(pid).height;
          return h > 0 && h != unfitted;
        },
        within);
  }

  static Geometry GeometryOf(const std::string& pid) {
    std::string id = WindowOf(pid);
    return id.empty() ? Geometry{} : ParseGeometry(Capture("xdotool getwindowgeometry --shell " + id));
  }

  void Screenshot(const std::string& name) const {
    fs::path shot = fs::path(lumatap::test::artifacts_dir()) / ("automation-" + name + ".png");
    display().screenshot(shot.string());
  }

  std::string Logs() const {
    std::string all;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir_, ec))
      if (entry.path().extension() == ".log" && entry.path().filename() != "setup.log")
        all += "--- " + entry.path().filename().string() + "\n" + ReadFile(entry.path());
    return all;
  }

  // A client holds the object of a server it started; the server's window shows.
  struct Held {
    Client* client = nullptr;
    std::string server;
  };
  Held HoldObject(const std::vector<std::string>& known = {}) {
    Held h;
    h.client = &StartClient();
    h.server = NewServer(known);
    EXPECT_FALSE(h.server.empty()) << "the creation started no server\n" << Logs();
    if (h.server.empty()) return h;
    EXPECT_TRUE(Created(*h.client)) << Logs();
    EXPECT_TRUE(Settles(h.server)) << "the server showed no window\n" << Logs();
    return h;
  }

  // A user's start, closed by its close box once it has written the class
  // entries. (A killed one leaves WebKit's sandbox files behind, which the
  // next start can trip over.)
  void RegisterClass() {
    std::string pid = StartBrisklet();
    ASSERT_TRUE(Eventually([&] { return ClassValue(kClsidKey + "\\LocalServer32") != "<none>"; }, 30s))
        << Logs();
    ASSERT_TRUE(Settles(pid)) << Logs();
    ClickCloseBox(pid);
    ASSERT_TRUE(Ends(pid, 15s)) << "the close box did not end a user's start";
  }

  static void ClickCloseBox(const std::string& pid) {
    Geometry g = GeometryOf(pid);
    std::system(("xdotool mousemove " + std::to_string(g.x + g.width - 11) + " " + std::to_string(g.y + 10) +
                 " click 1")
                    .c_str());
  }

  void Release(Held& h) {
    CloseStdin(*h.client);
    EXPECT_TRUE(Ends(h.client->pid, 10s)) << "the client's release did not return";
    EXPECT_NE(ReadFile(h.client->log).find("released\n"), std::string::npos) << ReadFile(h.client->log);
  }

  fs::path run_, registration_;
  std::vector<std::string> started_;
  std::vector<std::unique_ptr<Client>> clients_;
};

// Journey 1: the user's start writes the class entries, and a start of a
// copy elsewhere repairs the server's path while the two default values that
// are only written when absent stay as someone set them.
TEST_F(AutomationJourney, UserStartWritesAndRepairsTheClassEntries) {
  ASSERT_EQ(ClassValue("Brisklet.Application"), "<none>") << "the setup step registered the class itself";
  std::string first = StartBrisklet();
  struct Entry {
    std::string key, value;
    bool always;
  };
  const std::vector<Entry> entries = {
      {"Brisklet.Application", "Brisklet.Application", false},
      {"Brisklet.Application\\CLSID", kClsid, true},
      {kClsidKey, "Brisklet.Application", false},
      {kClsidKey + "\\ProgID", "Brisklet.Application", true},
      {kClsidKey + "\\InprocHandler32", "ole32.dll", true},
      {kClsidKey + "\\LocalServer32", DosPath(build_ / "bin/brisklet.exe"), true},
  };
  ASSERT_TRUE(Eventually([&] { return ClassValue(kClsidKey + "\\LocalServer32") != "<none>"; }, 30s))
      << Logs();
  for (const Entry& e : entries) EXPECT_EQ(ClassValue(e.key), e.value) << e.key;
  // A user's start is not reachable by clients, and its close box ends it.
  ASSERT_TRUE(Settles(first)) << Logs();
  EXPECT_FALSE(fs::exists(registration_));
  ClickCloseBox(first);
  EXPECT_TRUE(Ends(first, 15s)) << "the close box did not end a user's start";

  // Someone's own defaults, and stale values in the entries written always.
  // A folder name with a blank: the path is written quoted.
  fs::path moved = dir_ / "moved here" / "brisklet.exe";
  fs::create_directories(moved.parent_path());
  fs::copy_file(build_ / "bin/brisklet.exe", moved);
  auto set = [&](const std::string& key, const std::string& value) {
    std::string out = Reg("add 'HKCR\\" + key + "' /ve /d '" + value + "' /f");
    EXPECT_NE(out.find("successfully"), std::string::npos) << key << ": " << out;
  };
  set("Brisklet.Application", "Own name");
  set(kClsidKey, "Own class name");
  for (const Entry& e : entries)
    if (e.always && e.key != entries.back().key) set(e.key, "stale");
  ASSERT_EQ(ClassValue("Brisklet.Application"), "Own name");

  std::string second = StartBrisklet("", "", moved);
  ASSERT_TRUE(Eventually(
      [&] { return ClassValue(kClsidKey + "\\LocalServer32") == "\"" + DosPath(moved) + "\""; }, 30s))
      << ClassValue(kClsidKey + "\\LocalServer32") << "\n"
      << Logs();
  // The server's path is the last entry written, so the others are there now.
  EXPECT_EQ(ClassValue("Brisklet.Application"), "Own name");
  EXPECT_EQ(ClassValue(kClsidKey), "Own class name");
  for (const Entry& e : entries) {
    if (e.always && e.key != entries.back().key) {
      EXPECT_EQ(ClassValue(e.key), e.value) << e.key;
    }
  }
}

// Journey 2: a client's creation starts the program with -Embedding; every
// way of closing the window only hides it; the client's release ends it.
TEST_F(AutomationJourney, ClosingOnlyHidesWhileAClientHoldsTheObject) {
  ASSERT_NO_FATAL_FAILURE(RegisterClass());

  struct Case {
    const char* name;
    void (*close)(const std::string& window, const Geometry& g);
  };
  const Case cases[] = {
      {"close box",
       [](const std::string&, const Geometry& g) {
         std::system(("xdotool mousemove " + std::to_string(g.x + g.width - 11) + " " +
                      std::to_string(g.y + 10) + " click 1")
                         .c_str());
       }},
      {"Escape (Cancel)",
       [](const std::string& w, const Geometry&) {
         std::system(("xdotool windowfocus --sync " + w + " key Escape").c_str());
       }},
      {"system menu Close",
       [](const std::string& w, const Geometry&) {
         std::system(("xdotool windowfocus --sync " + w + " key alt+space").c_str());
         std::this_thread::sleep_for(700ms);
         std::system("xdotool key c");
       }},
      {"Alt+F4",
       [](const std::string& w, const Geometry&) {
         std::system(("xdotool windowfocus --sync " + w + " key alt+F4").c_str());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Held h = HoldObject();
    if (h.server.empty()) continue;
    std::vector<std::string> args = CommandLine(h.server);
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[1], "-Embedding");
    c.close(WindowOf(h.server), GeometryOf(h.server));
    EXPECT_TRUE(Becomes(h.server, WindowState::kHidden, 10s)) << "still shown";
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(Alive(h.server)) << "closing ended the server while a client holds it\n" << Logs();
    EXPECT_EQ(StateOf(h.server), WindowState::kHidden);

    Release(h);
    EXPECT_TRUE(Ends(h.server, 15s)) << "the server outlived its client\n" << Logs();
    EXPECT_EQ(StateOf(h.server), WindowState::kNone);
    if (Alive(h.server)) std::system(("kill -9 " + h.server).c_str());
  }
}

// Journey 3: a client that dies without releasing ends the hidden server too.
TEST_F(AutomationJourney, TheClientsDeathEndsTheHiddenServer) {
  ASSERT_NO_FATAL_FAILURE(RegisterClass());
  Held h = HoldObject();
  ASSERT_FALSE(h.server.empty());
  ClickCloseBox(h.server);
  ASSERT_TRUE(Becomes(h.server, WindowState::kHidden, 10s));
  std::system(("kill -9 " + h.client->pid).c_str());
  ASSERT_TRUE(Ends(h.client->pid, 5s));
  EXPECT_TRUE(Ends(h.server, 20s)) << "the server outlived its killed client\n" << Logs();
  EXPECT_EQ(StateOf(h.server), WindowState::kNone);
}

// Journey 4: one copy serves one client; a second creation starts another.
TEST_F(AutomationJourney, ASecondCreationStartsASecondCopy) {
  ASSERT_NO_FATAL_FAILURE(RegisterClass());
  Held first = HoldObject();
  ASSERT_FALSE(first.server.empty());
  Held second = HoldObject({first.server});
  ASSERT_FALSE(second.server.empty());
  EXPECT_NE(first.server, second.server);
  EXPECT_EQ(Servers().size(), 2u);
  // Each copy ends with its own client.
  Release(second);
  EXPECT_TRUE(Ends(second.server, 15s)) << Logs();
  EXPECT_TRUE(Alive(first.server)) << "the second client's release ended the first copy";
  Release(first);
  EXPECT_TRUE(Ends(first.server, 15s)) << Logs();
}

// Journey 5: /Automation registers as running like -Embedding, so a client
// reaches that copy; "-embedding" in lower case is a user's start.
TEST_F(AutomationJourney, TheSwitchesAreCaseSensitiveAndAutomationRegistersAsRunning) {
  ASSERT_NO_FATAL_FAILURE(RegisterClass());
  std::string automated = StartBrisklet("/Automation");
  ASSERT_TRUE(Eventually([&] { return fs::exists(registration_); }, 30s))
      << "/Automation registered nothing as running\n"
      << Logs();
  Client& c = StartClient();
  ASSERT_TRUE(Created(c)) << Logs();
  EXPECT_EQ(Servers(), std::vector<std::string>{automated}) << "the client started another copy";
  EXPECT_FALSE(fs::exists(registration_)) << "a single-use registration served twice";
  Held h{&c, automated};
  Release(h);
  EXPECT_TRUE(Ends(automated, 15s)) << "the client's release did not end the /Automation copy\n" << Logs();

  // Lower case: the registry is written (a stale server path repaired) and
  // nothing is registered as running.
  std::string out = Reg("add 'HKCR\\" + kClsidKey + "\\LocalServer32' /ve /d 'C:\\stale.exe' /f");
  ASSERT_NE(out.find("successfully"), std::string::npos) << out;
  std::string lower = StartBrisklet("-embedding");
  EXPECT_TRUE(Eventually(
      [&] { return ClassValue(kClsidKey + "\\LocalServer32") == DosPath(build_ / "bin/brisklet.exe"); }, 30s))
      << Logs();
  ASSERT_TRUE(Settles(lower)) << Logs();
  EXPECT_FALSE(fs::exists(registration_)) << "-embedding registered the class as running";
}

// Journey 6: without the component runtime the program says so and writes
// no class entries.
TEST_F(AutomationJourney, ARuntimeFailureWritesNoClassEntries) {
  std::string pid = StartBrisklet("", "LUMATAP_TEST_COM_INIT_FAIL=1");
  ASSERT_TRUE(Eventually([&] { return !ReadFile(log_).empty(); }, 30s)) << Logs();
  EXPECT_EQ(ReadFile(log_),
            "brisklet|OLE initialization failed.  Make sure that the OLE libraries are the correct "
            "version.|0x30\n");
  std::this_thread::sleep_for(500ms);
  std::system("xdotool key Return");
  EXPECT_TRUE(Ends(pid, 10s));
  for (const std::string& key :
       {std::string("Brisklet.Application"), std::string("Brisklet.Application\\CLSID"), kClsidKey,
        kClsidKey + "\\LocalServer32"})
    EXPECT_EQ(ClassValue(key), "<none>") << key;
  EXPECT_EQ(WindowOf(pid), "");
  EXPECT_FALSE(fs::exists(registration_));
}

// Journey 7: while a client holds the object, a page's
// window.external.close() still ends the program: the selection pane's
// "Launch A New Website..." and then Cancel, which calls it. The buttons sit
// at fixed places from the fitted window's left and bottom edges (measured
// on a screenshot).
TEST_F(AutomationJourney, APagesCloseEndsTheProgramWhileAClientHoldsIt) {
  ASSERT_NO_FATAL_FAILURE(RegisterClass());
  Held h = HoldObject();
  ASSERT_FALSE(h.server.empty());
  std::this_thread::sleep_for(1s);  // the pane lays out its buttons after the fit
  Screenshot("pane");
  const Geometry pane = GeometryOf(h.server);
  std::system(("xdotool mousemove " + std::to_string(pane.x + 141) + " " +
               std::to_string(pane.y + pane.height - 55) + " click 1")
                  .c_str());
  // The wizard's first page is shorter: the window fits itself to it.
  Geometry wizard;
  ASSERT_TRUE(Eventually(
      [&] {
        wizard = GeometryOf(h.server);
        return wizard.height > 0 && wizard.height != pane.height;
      },
      15s))
      << "the website wizard did not open";
  std::this_thread::sleep_for(1s);
  Screenshot("wizard");
  std::system(("xdotool mousemove " + std::to_string(wizard.x + 357) + " " +
               std::to_string(wizard.y + wizard.height - 27) + " click 1")
                  .c_str());
  EXPECT_TRUE(Ends(h.server, 15s)) << "window.external.close() did not end the held server\n" << Logs();
  EXPECT_EQ(StateOf(h.server), WindowState::kNone);
  // The client lets go of an object whose server is gone.
  CloseStdin(*h.client);
  EXPECT_TRUE(Ends(h.client->pid, 15s)) << ReadFile(h.client->log);
}

}  // namespace
