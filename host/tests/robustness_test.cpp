// The real Brisklet when things around it go wrong: the machine hive damaged
// while it runs, and automation clients that die before or during their
// first call.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "journey.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lumatap::e2e::capture;
using lumatap::e2e::read_file;

const char* const kMachineType = "window.external.getMachineType()";
const char* const kSelected = "top.buttonPanel.lastclickedbutton.id";
const char* const kTitle = "document.getElementById('buttonTitle').value";

void write_file(const fs::path& p, const std::string& content) {
  // In place, as a damaging program would: readers may meet any state.
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

using DamagedHive = lumatap::e2e::Journey;

TEST_F(DamagedHive, BriskletKeepsAnsweringAndReadsTheRestoredHive) {
  SetMachineType("desktopsmb");
  Start();
  ASSERT_EQ(Lower(kMachineType), "desktopsmb");
  const fs::path hive = prefix_ / "system.reg";
  const std::string sound = read_file(hive);
  ASSERT_NE(sound.find("desktopsmb"), std::string::npos);

  std::mt19937 random(7);
  std::string garbage(64 * 1024, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  // Cut inside the machine type's value: the key's line is there, its data is not.
  const std::string cut = sound.substr(0, sound.find("desktopsmb") + 4);
  struct Damage {
    const char* name;
    std::string content;
    int button;
    const char* selected;
  } damages[] = {
      {"empty", "", 203, "mail"},
      {"garbage", garbage, 206, "q"},
      {"cut", cut, 203, "mail"},
      {"header-then-garbage", "REGEDIT4\n\n" + garbage, 206, "q"},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    write_file(hive, d.content);
    // Every request reads afresh; a hive without the key gives the default.
    EXPECT_EQ(Lower(kMachineType), "desktop");
    EXPECT_EQ(Press(d.button), "stolen");
    WaitFor(kSelected, d.selected);
    // The button's original setting is in the damaged hive: no title to show.
    WaitFor(kTitle, "");
    EXPECT_TRUE(BriskletRunning());
    Screenshot(std::string("damaged-hive-") + d.name);
  }

  write_file(hive, sound);
  EXPECT_EQ(Lower(kMachineType), "desktopsmb");
  EXPECT_EQ(Press(206), "stolen");
  WaitFor(kSelected, "q");
  WaitFor(kTitle, "Ketrel Q");
  EXPECT_EQ(Press(203), "stolen");
  WaitFor(kSelected, "mail");
  WaitFor(kTitle, "Ketrel Web Mail");
  Screenshot("damaged-hive-restored");
  EXPECT_TRUE(BriskletRunning()) << Logs();
}

// A machine hive that is junk when Brisklet starts: its registration at
// start-up keeps the junk under a name of its own and says so once; the
// button objects' classes went with the junk, and the pane shows no title
// rather than "undefined".
TEST_F(DamagedHive, JunkAtStartIsKeptAndThePaneShowsNoTitle) {
  const fs::path hive = prefix_ / "system.reg";
  std::mt19937 random(11);
  std::string junk(16 * 1024, '\0');
  for (char& c : junk) c = static_cast<char>(random());
  write_file(hive, junk);
  // Not Start(): without their classes the panel's advisors cannot steal
  // their buttons, so the panel never counts as loaded.
  driver_ = std::make_unique<lumatap::e2e::WebDriver>((dir_ / "driver.log").string());
  std::string error;
  ASSERT_TRUE(driver_->new_session((build_ / "bin/brisklet.exe").string(), error)) << error << Logs();
  brisklet_pid_ = std::atoi(
      capture("ps -o pid=,comm= --ppid " + std::to_string(driver_->driver_pid()) + " | grep brisklet.exe")
          .c_str());
  for (int i = 0; i < 200 && !driver_->frame(1); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(driver_->frame(1)) << "waited 20 s for the lower frame" << Logs();
  EXPECT_TRUE(WaitFor(kSelected, "rocket"));
  EXPECT_TRUE(WaitFor(kTitle, ""));
  std::vector<fs::path> kept;
  for (const auto& e : fs::directory_iterator(prefix_))
    if (e.path().filename().string().rfind("system.reg.damaged-", 0) == 0) kept.push_back(e.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(read_file(kept[0]), junk);
  const std::string log = read_file(dir_ / "driver.log");
  const std::string said = "the damaged file is kept as " + kept[0].string();
  EXPECT_NE(log.find(said), std::string::npos) << log;
  EXPECT_EQ(log.find(said, log.find(said) + 1), std::string::npos) << "said more than once";
  EXPECT_NE(Reg("query " + lumatap::e2e::quote("HKCR\\Brisklet.Application")).find("Brisklet.Application"),
            std::string::npos);
  Screenshot("damaged-hive-junk-at-start");
}

// Another user made the shared socket folder first and the session has no
// folder of its own (another user played by chown to nobody as root, else by
// a folder open to others): the programs meet in a folder of the home, the
// pages work with their bridge, and Brisklet leaves no socket behind.
class TakenRuntimeFolder : public lumatap::e2e::Journey {
 protected:
  void SetUp() override {
    Journey::SetUp();
    if (HasFatalFailure()) return;
    ::kill(keyd_pid_, SIGTERM);
    ::waitpid(keyd_pid_, nullptr, 0);
    const fs::path tmp = dir_ / "tmp";
    shared_ = tmp / ("lumatap-" + std::to_string(::getuid()));
    fs::create_directories(shared_);
    ASSERT_EQ(::chmod(tmp.c_str(), 01777), 0);
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(shared_.c_str(), 65534, 65534), 0);
    } else {
      ASSERT_EQ(::chmod(shared_.c_str(), 0777), 0);
    }
    fs::create_directories(dir_ / "home");
    Env("XDG_RUNTIME_DIR", "");
    Env("TMPDIR", tmp.string());
    Env("HOME", (dir_ / "home").string());
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    own_ = dir_ / "home" / ".cache" / (std::string("lumatap-runtime-") + host);
    // The journey's key service again, now under these variables.
    fs::path keyd = prefix_ / "drive_c/Program Files/Ketrel/Lumatap Button Support/lumatap-keyd";
    keyd_pid_ = ::fork();
    if (keyd_pid_ == 0) {
      int log = ::open((dir_ / "keyd.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      ::dup2(log, 1);
      ::dup2(log, 2);
      ::execl(keyd.c_str(), "lumatap-keyd", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // One service per display: its socket is named by the display (":3" is "x3").
    const fs::path socket = own_ / ("buttons-keyd-x" + display_->name().substr(1) + ".socket");
    for (int i = 0; i < 400 && !fs::exists(socket); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(fs::exists(socket)) << "waited 20 s for " << socket << "\n" << read_file(dir_ / "keyd.log");
  }

  // The bridge sockets of Brisklet in the folder.
  int BridgeSockets() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(own_))
      if (e.path().filename().string().rfind("browser-", 0) == 0) ++n;
    return n;
  }

  fs::path shared_, own_;
};

TEST_F(TakenRuntimeFolder, PagesWorkAndNoSocketStaysBehind) {
  Start();
  EXPECT_EQ(Lower(kMachineType), "desktop");
  EXPECT_EQ(Press(203), "stolen");
  WaitFor(kSelected, "mail");
  EXPECT_EQ(BridgeSockets(), 1);
  Screenshot("taken-runtime-folder");
  // The driver's end of the session kills the program: the next start
  // removes the socket it left.
  Stop();
  Start();
  EXPECT_EQ(BridgeSockets(), 1);
  // Ended by a signal, as at logout, it removes its own.
  ::kill(brisklet_pid_, SIGTERM);
  EXPECT_TRUE(BriskletEnds(std::chrono::seconds(15)));
  EXPECT_EQ(BridgeSockets(), 0);
  EXPECT_TRUE(fs::is_empty(shared_));
}

// Clients of the automation class that die early: the server they started
// must not stay behind as a hidden window.
class DyingClient : public lumatap::e2e::Journey {
 protected:
  void SetUp() override {
    Journey::SetUp();
    if (HasFatalFailure()) return;
    // A start by the user registers the automation class; ending the driver's
    // session leaves it running, so Stop ends it as a logout would.
    Start();
    ASSERT_NE(Reg("query " + quote("HKCR\\CLSID\\{53319393-76CD-11D2-8777-000000000000}\\LocalServer32"))
                  .find("brisklet.exe"),
              std::string::npos);
    Stop();
    if (HasFailure()) return;
    brisklet_pid_ = -1;
  }
  void TearDown() override {
    if (client_) KillClient();
    Journey::TearDown();
  }

  static std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }

  // automate create Brisklet.Application ARGS..., its output read here; the
  // shell says its process id, then becomes the client.
  void StartClient(const std::vector<std::string>& args) {
    std::string cmd =
        "echo $$; exec " + quote((build_ / "bin/automate").string()) + " create Brisklet.Application";
    for (const std::string& a : args) cmd += " " + quote(a);
    cmd += " 2>>" + quote((dir_ / "automate.log").string());
    client_ = ::popen(cmd.c_str(), "r");
    ASSERT_NE(client_, nullptr);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, client_), nullptr);
    client_pid_ = std::atoi(line);
    ASSERT_GT(client_pid_, 0);
  }

  // Reads the client's lines until wanted; false when it ends first.
  bool ClientSays(const std::string& wanted) {
    char line[256];
    while (std::fgets(line, sizeof line, client_))
      if (std::string(line) == wanted + "\n") return true;
    return false;
  }

  void KillClient() {
    std::system(("kill -KILL " + std::to_string(client_pid_) + " 2>/dev/null").c_str());
    ::pclose(client_);
    client_ = nullptr;
  }

  // The brisklet.exe -Embedding of this installation, -1 when none runs.
  int Server() const {
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::string cmdline = read_file(entry.path() / "cmdline");
      std::string environ = read_file(entry.path() / "environ");
      std::string stat = read_file(entry.path() / "stat");
      size_t close = stat.rfind(')');
      bool zombie = close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
      if (!zombie && cmdline.find("brisklet.exe") != std::string::npos &&
          cmdline.find("Embedding") != std::string::npos &&
          environ.find("LUMATAP_PREFIX=" + prefix_.string() + '\0') != std::string::npos)
        return std::stoi(name);
    }
    return -1;
  }
  bool ServerEnds(std::chrono::seconds within) const {
    auto end = std::chrono::steady_clock::now() + within;
    while (Server() > 0) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(100ms);
    }
    return true;
  }

  FILE* client_ = nullptr;
  int client_pid_ = -1;
};

TEST_F(DyingClient, TheServerItStartedEnds) {
  enum class When { ServerStarted, Created, InACall };
  struct Case {
    const char* name;
    When when;
    std::vector<std::string> args;
  } cases[] = {
      // Killed while it waits for the server it started to register.
      {"before the object arrives", When::ServerStarted, {"--hold-seconds", "120"}},
      {"holding the object", When::Created, {"--hold-seconds", "120"}},
      // The proxy has no members, so the call fails, then the client holds.
      {"in a failing call", When::InACall, {"--hold-seconds", "120", "--call", "Visible"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartClient(c.args);
    int server = -1;
    auto end = std::chrono::steady_clock::now() + 20s;
    while ((server = Server()) <= 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(10ms);
    ASSERT_GT(server, 0) << "the client started no server\n" << read_file(dir_ / "automate.log");
    if (c.when != When::ServerStarted) {
      ASSERT_TRUE(ClientSays("created")) << read_file(dir_ / "automate.log");
    }
    KillClient();
    EXPECT_TRUE(ServerEnds(30s)) << "brisklet.exe " << server << " outlived its client";
    // The display drops a dead client's windows a moment after it ends.
    std::string windows;
    for (int i = 0;
         i < 30 && !(windows = capture("xdotool search --name 'Ketrel Lumatap Button Settings'")).empty();
         ++i)
      std::this_thread::sleep_for(100ms);
    EXPECT_EQ(windows, "") << "a window of the server is left";
    if (int left = Server(); left > 0) std::system(("kill -KILL " + std::to_string(left)).c_str());
  }
}

}  // namespace
