// The key service program when another user has made the shared socket
// folder first (played by chown to nobody as root, else by a folder open to
// others): it serves from a folder of its own, says in plain words when it
// can have none, and leaves no socket behind when it ends.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "buttons_fixture.h"
#include "process.h"
#include "temp_dir.h"
#include "wait.h"

namespace lumatap::buttons::test {
namespace {

namespace fs = std::filesystem;
using lumatap::test::read_file;

class KeyServiceFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "tmp");
    fs::create_directories(root_ / "home");
    ASSERT_EQ(::chmod((root_ / "tmp").c_str(), 01777), 0);
    // Someone else was first.
    shared_ = root_ / "tmp" / ("lumatap-" + std::to_string(::getuid()));
    fs::create_directories(shared_);
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(shared_.c_str(), 65534, 65534), 0);
    } else {
      ASSERT_EQ(::chmod(shared_.c_str(), 0777), 0);
    }
  }
  // Starts the service with no session folder, display or session bus.
  void start(bool with_home) {
    std::vector<std::string> env = {"XDG_RUNTIME_DIR",
                                    "DISPLAY",
                                    "WAYLAND_DISPLAY",
                                    "DBUS_SESSION_BUS_ADDRESS",
                                    "TMPDIR=" + (root_ / "tmp").string(),
                                    with_home ? "HOME=" + (root_ / "home").string() : "HOME"};
    keyd_ = lumatap::test::start({bin_dir() + "/lumatap-keyd"},
                                 {.env = env, .log = root_ / "out", .err_log = root_ / "err"});
  }
  // The exit code once the service has ended, or -1.
  int exit_code() {
    if (::testing::AssertionResult ended = keyd_.ends(lumatap::test::kDefaultWait); !ended) {
      ADD_FAILURE() << "the key service did not end: " << ended.message();
      return -1;
    }
    return keyd_.exit_code().value_or(-1);
  }

  lumatap::test::TempDir root_{"keydfolder"};
  fs::path shared_;
  lumatap::test::Process keyd_;  // killed at the end if still running
};

TEST_F(KeyServiceFolder, ServesFromAFolderOfItsOwnAndRemovesItsSocketAtTheEnd) {
  start(true);
  std::string out;
  EXPECT_TRUE(lumatap::test::wait_until("the service's first line of output",
                                        [&] { return (out = read_file(root_ / "out")).find('\n') != std::string::npos; }));
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  const fs::path own = root_ / "home" / ".cache" / (std::string("lumatap-runtime-") + host);
  ASSERT_NE(out.find("listening on " + (own / "buttons-keyd.socket").string()), std::string::npos)
      << out << read_file(root_ / "err");
  EXPECT_TRUE(fs::is_empty(shared_));
  keyd_.terminate();
  EXPECT_EQ(exit_code(), 0);
  EXPECT_FALSE(fs::exists(own / "buttons-keyd.socket"));
}

TEST_F(KeyServiceFolder, SaysInPlainWordsWhenNoFolderCanBeHad) {
  start(false);
  EXPECT_EQ(exit_code(), 1);
  std::string err = read_file(root_ / "err");
  EXPECT_NE(err.find("The Lumatap buttons cannot start"), std::string::npos) << err;
  EXPECT_NE(err.find("belongs to another user"), std::string::npos) << err;
}

}  // namespace
}  // namespace lumatap::buttons::test
