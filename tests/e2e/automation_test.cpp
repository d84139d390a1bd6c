// Brisklet as the automation server: started by a client with -Embedding, the
// close box only hides it, and the client's end ends it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "journey.h"

namespace lumatap::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const kCaption = "Ketrel Lumatap Button Settings";

class Automation : public Journey {
 protected:
  void SetUp() override {
    Journey::SetUp();
    if (HasFatalFailure()) return;
    // A start by the user registers the automation class.
    Start();
    Stop();
    ASSERT_NE(Reg("query 'HKCR\\Brisklet.Application\\CLSID'").find("{"), std::string::npos);
  }
  void TearDown() override {
    if (client_ > 0) {
      ::kill(client_, SIGKILL);
      ::waitpid(client_, nullptr, 0);
    }
    if (stdin_ >= 0) ::close(stdin_);
    Journey::TearDown();
  }

  // automate create Brisklet.Application --until-stdin-closes, its stdin ours.
  void StartClient() {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    client_ = ::fork();
    if (client_ == 0) {
      ::dup2(fds[0], 0);
      ::close(fds[0]);
      ::close(fds[1]);
      std::string automate = (build_ / "bin/automate").string();
      std::string log = (dir_ / "automate.log").string();
      if (std::freopen(log.c_str(), "a", stdout) && std::freopen(log.c_str(), "a", stderr))
        ::execl(automate.c_str(), "automate", "create", "Brisklet.Application", "--until-stdin-closes",
                static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[0]);
    stdin_ = fds[1];
    // The server: a brisklet.exe -Embedding of this installation.
    auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end && (brisklet_pid_ = Server()) <= 0)
      std::this_thread::sleep_for(100ms);
    ASSERT_GT(brisklet_pid_, 0) << read_file(dir_ / "automate.log");
  }

  int Server() const {
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::string cmdline = read_file(entry.path() / "cmdline");
      std::string environ = read_file(entry.path() / "environ");
      if (cmdline.find("brisklet.exe") != std::string::npos &&
          cmdline.find("Embedding") != std::string::npos &&
          environ.find("LUMATAP_PREFIX=" + prefix_.string() + '\0') != std::string::npos)
        return std::stoi(name);
    }
    return -1;
  }

  // The geometry of the shown main window; width 0 when none is shown.
  struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Geometry Window() const {
    std::string out = capture("xdotool search --onlyvisible --name '" + std::string(kCaption) +
                              "' getwindowgeometry --shell");
    Geometry g;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("X=", 0) == 0) g.x = std::stoi(line.substr(2));
      if (line.rfind("Y=", 0) == 0) g.y = std::stoi(line.substr(2));
      if (line.rfind("WIDTH=", 0) == 0) g.width = std::stoi(line.substr(6));
      if (line.rfind("HEIGHT=", 0) == 0) g.height = std::stoi(line.substr(7));
    }
    return g;
  }
  // The shown window once it has settled: fitted to its page and re-centred,
  // so the close box is where the caption ends.
  Geometry ShownWindow(std::chrono::seconds within) const {
    auto end = std::chrono::steady_clock::now() + within;
    Geometry last;
    int steady = 0;
    while (std::chrono::steady_clock::now() < end) {
      Geometry g = Window();
      bool same = g.width > 0 && g.x == last.x && g.y == last.y && g.width == last.width &&
                  g.height == last.height;
      steady = same ? steady + 1 : 0;
      if (steady >= 4) return g;
      last = g;
      std::this_thread::sleep_for(250ms);
    }
    return last;
  }

  // A click on the close box at the right end of the caption the layer draws.
  void ClickCloseBox(const Geometry& g) {
    std::string x = std::to_string(g.x + g.width - 11), y = std::to_string(g.y + 10);
    std::system(("xdotool mousemove " + x + " " + y + " click 1").c_str());
  }

  int client_ = -1;
  int stdin_ = -1;
};

TEST_F(Automation, CloseBoxHidesAndTheClientsEndEndsTheServer) {
  struct Case {
    const char* how;
    bool kill_client;
  } cases[] = {{"stdin closed", false}, {"client killed", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    StartClient();
    Geometry g = ShownWindow(30s);
    ASSERT_GT(g.width, 0) << "the server showed no window";
    std::this_thread::sleep_for(1s);
    Screenshot(std::string("automation-shown-") + (c.kill_client ? "kill" : "stdin"));
    ClickCloseBox(g);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(Window().width, 0) << "the close box left the window shown";
    EXPECT_TRUE(BriskletRunning()) << "the close box ended the server while a client holds it";

    if (c.kill_client) {
      ::kill(client_, SIGKILL);
    } else {
      ::close(stdin_);
      stdin_ = -1;
    }
    ::waitpid(client_, nullptr, 0);
    client_ = -1;
    EXPECT_TRUE(BriskletEnds(20s)) << "the server outlived its client";
    if (stdin_ >= 0) {
      ::close(stdin_);
      stdin_ = -1;
    }
  }
}

}  // namespace
}  // namespace lumatap::e2e
