// The real Brisklet when things around it go wrong: the machine hive damaged
// while it runs or junk at its start, and a runtime folder someone else took.
// (Automation clients that die early: automation_journeys_test.cpp.)
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <vector>

#include "journey.h"
#include "wait.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace t = lumatap::test;
using lumatap::test::read_file;

const char* const kMachineType = "window.external.getMachineType()";
const char* const kSelected = "top.buttonPanel.lastclickedbutton.id";
const char* const kTitle = "document.getElementById('buttonTitle').value";

// In place, as a damaging program would: readers may meet any state.
using lumatap::test::write_file;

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
  std::vector<int> found = t::find_processes("brisklet.exe", install_.prefix_entry());
  ASSERT_EQ(found.size(), 1u) << Logs();
  brisklet_pid_ = found.front();
  ASSERT_TRUE(t::wait_until("the lower frame", [&] { return driver_->frame(1); })) << Logs();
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
  EXPECT_NE(Reg({"query", "HKCR\\Brisklet.Application"}).find("Brisklet.Application"), std::string::npos);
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
    keyd_.terminate();
    ASSERT_TRUE(keyd_.ends(10s));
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
    keyd_ = t::start({(install_.support_folder() / "lumatap-keyd").string()}, {.log = dir_ / "keyd.log"});
    // One service per display: its socket is named by the display (":3" is "x3").
    const fs::path socket = own_ / ("buttons-keyd-x" + t::program_display().name().substr(1) + ".socket");
    ASSERT_TRUE(t::wait_until("the key service's socket in the home", [&] { return fs::exists(socket); }))
        << read_file(dir_ / "keyd.log");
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

}  // namespace
