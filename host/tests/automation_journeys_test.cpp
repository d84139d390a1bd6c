// The real brisklet.exe as an automation server, driven by the automate
// client, with a temporary installation and a private display: the class
// entries a user's start writes, the copy a client's creation starts, the
// window that only hides while a client holds it, and the client's end that
// ends the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "process.h"
#include "program_fixture.h"
#include "registry/registry.h"
#include "x_input.h"

namespace {

using namespace host_test;
namespace t = lumatap::test;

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

// The main window of one process: gone, existing but hidden, or shown.
enum class WindowState { kNone, kHidden, kShown };

class AutomationJourney : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    // Registrations and sockets of this test alone, and its own installation
    // for this process too, so the registry reads below see it.
    run_ = install_.dir() / "run";
    fs::create_directories(run_);
    fs::permissions(run_, fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", run_.c_str(), 1);
    install_.use_in_this_process();
    registration_ = run_ / "lumatap" / (std::string("class-") + kClsid + ".reg");
  }

  void TearDown() override {
    clients_.clear();
    for (int pid : Servers()) t::kill_process(pid);
    ProgramTest::TearDown();
  }

  // automate create Brisklet.Application [args], reading a pipe whose
  // writing end the test holds (--until-stdin-closes unless args say otherwise).
  struct Client {
    Process process;
    fs::path log;
  };
  Client& StartClient(std::vector<std::string> args = {"--until-stdin-closes"}) {
    auto c = std::make_unique<Client>();
    std::string name = "client-" + std::to_string(clients_.size()) + ".log";
    c->log = install_.dir() / name;
    args.insert(args.begin(), {"create", "Brisklet.Application"});
    c->process = t::start_program(install_, "automate", {.args = args, .log = name, .input_pipe = true});
    clients_.push_back(std::move(c));
    return *clients_.back();
  }

  ::testing::AssertionResult Created(const Client& c) const {
    return t::wait_until("the client's \"created\"",
                         [&] { return t::read_file(c.log).find("created\n") != std::string::npos; });
  }

  // Every brisklet.exe of this installation.
  std::vector<int> Servers() const { return t::find_processes("brisklet.exe", install_.prefix_entry()); }

  // The one server besides those already known, once it runs; 0 when none came.
  int NewServer(const std::vector<int>& known) const {
    int found = 0;
    EXPECT_TRUE(t::wait_until("a server started by the client", [&] {
      for (int pid : Servers())
        if (std::find(known.begin(), known.end(), pid) == known.end()) found = pid;
      return found != 0;
    })) << Logs();
    return found;
  }

  static std::string WindowOf(int pid) { return t::brisklet_window(pid, false); }

  static WindowState StateOf(int pid) {
    std::string w = WindowOf(pid);
    if (w.empty()) return WindowState::kNone;
    return t::viewable(w) ? WindowState::kShown : WindowState::kHidden;
  }

  static ::testing::AssertionResult Becomes(int pid, WindowState wanted) {
    static const char* const names[] = {"gone", "hidden", "shown"};
    return t::wait_until(std::string("the window ") + names[static_cast<int>(wanted)],
                         [&] { return StateOf(pid) == wanted; });
  }

  void Screenshot(const std::string& name) const { ProgramTest::Screenshot("automation-" + name + ".png"); }

  // A client holds the object of a server it started; the server's window shows.
  struct Held {
    Client* client = nullptr;
    int server = 0;
    Geometry window;
  };
  Held HoldObject(const std::vector<int>& known = {}) {
    Held h;
    h.client = &StartClient();
    h.server = NewServer(known);
    if (!h.server) return h;
    EXPECT_TRUE(Created(*h.client)) << Logs();
    h.window = Settled(h.server);
    return h;
  }

  // A user's start, closed by its close box once it has written the class
  // entries. (A killed one leaves WebKit's sandbox files behind, which the
  // next start can trip over.)
  void RegisterClass() {
    Process user = StartBrisklet();
    ASSERT_TRUE(t::wait_until("the class entries written",
                              [&] { return ClassValue(kClsidKey + "\\LocalServer32") != "<none>"; }))
        << Logs();
    Settled(user.pid());
    ASSERT_TRUE(ClickCloseBox(user.pid(), [&] { return !user.running(); }))
        << "the close box did not end a user's start";
  }

  void Release(Held& h) {
    h.client->process.close_input();
    EXPECT_TRUE(h.client->process.ends(10s)) << "the client's release did not return";
    EXPECT_NE(t::read_file(h.client->log).find("released\n"), std::string::npos) << t::read_file(h.client->log);
  }

  fs::path run_, registration_;
  std::vector<std::unique_ptr<Client>> clients_;
};

// Journey 1: the user's start writes the class entries, and a start of a
// copy elsewhere repairs the server's path while the two default values that
// are only written when absent stay as someone set them.
TEST_F(AutomationJourney, UserStartWritesAndRepairsTheClassEntries) {
  ASSERT_EQ(ClassValue("Brisklet.Application"), "<none>") << "the setup step registered the class itself";
  Process first = StartBrisklet();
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
      {kClsidKey + "\\LocalServer32", DosPath(t::built_program("brisklet.exe")), true},
  };
  ASSERT_TRUE(t::wait_until("the class entries written",
                            [&] { return ClassValue(kClsidKey + "\\LocalServer32") != "<none>"; }))
      << Logs();
  for (const Entry& e : entries) EXPECT_EQ(ClassValue(e.key), e.value) << e.key;
  // A user's start is not reachable by clients, and its close box ends it.
  Settled(first.pid());
  EXPECT_FALSE(fs::exists(registration_));
  EXPECT_TRUE(ClickCloseBox(first.pid(), [&] { return !first.running(); }))
      << "the close box did not end a user's start";

  // Someone's own defaults, and stale values in the entries written always.
  // A folder name with a blank: the path is written quoted.
  fs::path moved = dir() / "moved here" / "brisklet.exe";
  fs::create_directories(moved.parent_path());
  fs::copy_file(t::built_program("brisklet.exe"), moved);
  auto set = [&](const std::string& key, const std::string& value) {
    std::string out = Reg({"add", "HKCR\\" + key, "/ve", "/d", value, "/f"});
    EXPECT_NE(out.find("successfully"), std::string::npos) << key << ": " << out;
  };
  set("Brisklet.Application", "Own name");
  set(kClsidKey, "Own class name");
  for (const Entry& e : entries)
    if (e.always && e.key != entries.back().key) set(e.key, "stale");
  ASSERT_EQ(ClassValue("Brisklet.Application"), "Own name");

  Process second = StartBrisklet({}, {}, moved);
  ASSERT_TRUE(t::wait_until("the server's path repaired, quoted", [&] {
    return ClassValue(kClsidKey + "\\LocalServer32") == "\"" + DosPath(moved) + "\"";
  }))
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
// way of closing the window only hides it; the client's end, released or
// killed, ends the hidden server.
TEST_F(AutomationJourney, ClosingOnlyHidesAndTheClientsEndEndsTheServer) {
  ASSERT_NO_FATAL_FAILURE(RegisterClass());

  struct Case {
    const char* name;
    void (*close)(int server);
    bool kill_client;
  };
  const Case cases[] = {
      {"close box, released",
       [](int server) {
         EXPECT_TRUE(ClickCloseBox(server, [&] { return StateOf(server) == WindowState::kHidden; }));
       },
       false},
      {"Escape (Cancel), killed",
       [](int server) {
         ASSERT_TRUE(t::focus(WindowOf(server)));
         t::press_keys({"Escape"});
       },
       true},
      {"system menu Close, released",
       [](int server) {
         ASSERT_TRUE(t::focus(WindowOf(server)));
         const size_t before = t::find_windows({.caption = ".*"}).size();
         t::press_keys({"alt+space"});
         ASSERT_TRUE(t::wait_until("the system menu shown",
                                   [&] { return t::find_windows({.caption = ".*"}).size() > before; }));
         t::press_keys({"c"});
       },
       false},
      {"Alt+F4, killed",
       [](int server) {
         ASSERT_TRUE(t::focus(WindowOf(server)));
         t::press_keys({"alt+F4"});
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Held h = HoldObject();
    if (!h.server) continue;
    std::vector<std::string> args = t::command_line(h.server);
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[1], "-Embedding");
    c.close(h.server);
    EXPECT_TRUE(Becomes(h.server, WindowState::kHidden));
    // Staying is about time: a wrong end would follow the hiding within
    // moments, so give it one second to show.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(t::alive(h.server)) << "closing ended the server while a client holds it\n" << Logs();
    EXPECT_EQ(StateOf(h.server), WindowState::kHidden);

    if (c.kill_client) {
      h.client->process.kill();
    } else {
      Release(h);
    }
    EXPECT_TRUE(t::ends(h.server, 20s)) << "the server outlived its client\n" << Logs();
    EXPECT_EQ(StateOf(h.server), WindowState::kNone);
    if (t::alive(h.server)) t::kill_process(h.server);
  }
}

// Journey 3: a client that dies before it holds the object, or while it is
// in a call, ends the server it started too, and leaves no window behind.
TEST_F(AutomationJourney, AClientThatDiesEarlyEndsTheServerItStarted) {
  ASSERT_NO_FATAL_FAILURE(RegisterClass());
  struct Case {
    const char* name;
    bool wait_for_object;
    std::vector<std::string> args;
  } cases[] = {
      // Killed while it waits for the server it started to register.
      {"before the object arrives", false, {"--hold-seconds", "120"}},
      // The proxy has no members, so the call fails, then the client holds.
      {"in a failing call", true, {"--hold-seconds", "120", "--call", "Visible"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Client& client = StartClient(c.args);
    int server = NewServer({});
    ASSERT_NE(server, 0);
    if (c.wait_for_object) {
      ASSERT_TRUE(Created(client)) << Logs();
    }
    client.process.kill();
    EXPECT_TRUE(t::ends(server, 30s)) << "the server outlived its client\n" << Logs();
    // The display drops a dead client's windows a moment after it ends.
    EXPECT_TRUE(t::wait_until("the server's windows gone", [&] { return WindowOf(server).empty(); }));
    if (t::alive(server)) t::kill_process(server);
  }
}

// Journey 4: one copy serves one client; a second creation starts another.
TEST_F(AutomationJourney, ASecondCreationStartsASecondCopy) {
  ASSERT_NO_FATAL_FAILURE(RegisterClass());
  Held first = HoldObject();
  ASSERT_NE(first.server, 0);
  Held second = HoldObject({first.server});
  ASSERT_NE(second.server, 0);
  EXPECT_NE(first.server, second.server);
  EXPECT_EQ(Servers().size(), 2u);
  // Each copy ends with its own client.
  Release(second);
  EXPECT_TRUE(t::ends(second.server, 15s)) << Logs();
  EXPECT_TRUE(t::alive(first.server)) << "the second client's release ended the first copy";
  Release(first);
  EXPECT_TRUE(t::ends(first.server, 15s)) << Logs();
}

// Journey 5: /Automation registers as running like -Embedding, so a client
// reaches that copy; "-embedding" in lower case is a user's start.
TEST_F(AutomationJourney, TheSwitchesAreCaseSensitiveAndAutomationRegistersAsRunning) {
  ASSERT_NO_FATAL_FAILURE(RegisterClass());
  Process automated = StartBrisklet({"/Automation"});
  ASSERT_TRUE(t::wait_until("/Automation registered as running", [&] { return fs::exists(registration_); }))
      << Logs();
  Client& c = StartClient();
  ASSERT_TRUE(Created(c)) << Logs();
  EXPECT_EQ(Servers(), std::vector<int>{automated.pid()}) << "the client started another copy";
  EXPECT_FALSE(fs::exists(registration_)) << "a single-use registration served twice";
  Held h{&c, automated.pid(), {}};
  Release(h);
  EXPECT_TRUE(automated.ends(15s)) << "the client's release did not end the /Automation copy\n" << Logs();

  // Lower case: the registry is written (a stale server path repaired) and
  // nothing is registered as running.
  std::string out = Reg({"add", "HKCR\\" + kClsidKey + "\\LocalServer32", "/ve", "/d", "C:\\stale.exe", "/f"});
  ASSERT_NE(out.find("successfully"), std::string::npos) << out;
  Process lower = StartBrisklet({"-embedding"});
  EXPECT_TRUE(t::wait_until("the server's path repaired", [&] {
    return ClassValue(kClsidKey + "\\LocalServer32") == DosPath(t::built_program("brisklet.exe"));
  })) << Logs();
  Settled(lower.pid());
  EXPECT_FALSE(fs::exists(registration_)) << "-embedding registered the class as running";
}

// Journey 6: without the component runtime the program says so and writes
// no class entries.
TEST_F(AutomationJourney, ARuntimeFailureWritesNoClassEntries) {
  Process brisklet = StartBrisklet({}, {"LUMATAP_TEST_COM_INIT_FAIL=1"});
  std::string box;
  ASSERT_TRUE(t::wait_until("the message box on the screen", [&] {
    box = t::brisklet_box(brisklet.pid());
    return !box.empty();
  })) << Logs();
  EXPECT_EQ(t::read_file(messagebox_log()),
            "brisklet|OLE initialization failed.  Make sure that the OLE libraries are the correct "
            "version.|0x30\n");
  EXPECT_TRUE(t::answer_window(box, "", "Return")) << Logs();
  EXPECT_TRUE(brisklet.ends(10s));
  for (const std::string& key :
       {std::string("Brisklet.Application"), std::string("Brisklet.Application\\CLSID"), kClsidKey,
        kClsidKey + "\\LocalServer32"})
    EXPECT_EQ(ClassValue(key), "<none>") << key;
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
  ASSERT_NE(h.server, 0);
  Screenshot("pane");
  const Geometry pane = h.window;
  t::click_at(pane.x + 141, pane.y + pane.height - 55);
  // The wizard's first page is shorter: the window fits itself to it.
  Geometry wizard;
  ASSERT_TRUE(t::wait_until("the website wizard's page fitted", [&] {
    std::string w = WindowOf(h.server);
    wizard = w.empty() ? Geometry{} : t::geometry(w);
    return wizard.height > 0 && wizard.height != pane.height;
  }));
  Screenshot("wizard");
  t::click_at(wizard.x + 357, wizard.y + wizard.height - 27);
  EXPECT_TRUE(t::ends(h.server, 15s)) << "window.external.close() did not end the held server\n" << Logs();
  EXPECT_EQ(StateOf(h.server), WindowState::kNone);
  // The client lets go of an object whose server is gone.
  h.client->process.close_input();
  EXPECT_TRUE(h.client->process.ends(15s)) << t::read_file(h.client->log);
}

}  // namespace
