// Which folder the sockets go to when another user got there first. Another
// user is played by chown to nobody, so those cases need root.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "remoting/remoting.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using lumatap::com::remoting::private_runtime_dir;

constexpr uid_t kNobody = 65534;

class RuntimeDir : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_ = root_ + "/tmp";
    home_ = root_ + "/home";
    run_ = root_ + "/run";
    for (const std::string& d : {tmp_, home_, run_}) fs::create_directories(d);
    ASSERT_EQ(::chmod(tmp_.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(run_.c_str(), 0700), 0);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    shared_ = tmp_ + "/lumatap-" + std::to_string(::getuid());
    own_ = home_ + "/.cache/lumatap-runtime-" + host;
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR", "HOME"}) {
      const char* v = std::getenv(name);
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", tmp_.c_str(), 1);
    ::setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, v] : saved_) {
      if (v)
        ::setenv(name, v->c_str(), 1);
      else
        ::unsetenv(name);
    }
  }
  static void make(const std::string& dir, mode_t mode, uid_t owner) {
    fs::create_directories(dir);
    ASSERT_EQ(::chmod(dir.c_str(), mode), 0);
    if (owner != ::getuid()) {
      ASSERT_EQ(::chown(dir.c_str(), owner, owner), 0);
    }
  }
  static bool private_folder(const std::string& dir) {
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 0777) == 0700;
  }

  lumatap::test::TempDir dir_{"runtimedir"};
  std::string root_ = dir_.path().string();
  std::string tmp_, home_, run_, shared_, own_;
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(RuntimeDir, TheSessionsFolderFirstThenTheSharedOneThenOneInTheHome) {
  ::setenv("XDG_RUNTIME_DIR", run_.c_str(), 1);
  EXPECT_EQ(private_runtime_dir(), run_ + "/lumatap");
  EXPECT_TRUE(private_folder(run_ + "/lumatap"));
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(private_runtime_dir(), shared_);
  EXPECT_TRUE(private_folder(shared_));
}

TEST_F(RuntimeDir, AFolderSomeoneElseCouldHaveMadeIsNeverUsed) {
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* label;
    std::function<void()> prepare;
    bool needs_root;
  } cases[] = {
      {"another user's", [this] { make(shared_, 0700, kNobody); }, true},
      {"open to others", [this] { make(shared_, 0755, ::getuid()); }, false},
      {"a link to a private folder",
       [this] {
         make(root_ + "/elsewhere", 0700, ::getuid());
         fs::create_symlink(root_ + "/elsewhere", shared_);
       },
       false},
      {"a file", [this] { std::ofstream(shared_) << "x"; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.needs_root && !root) continue;
    std::error_code ec;
    fs::remove_all(shared_, ec);
    fs::remove_all(home_ + "/.cache", ec);
    c.prepare();
    EXPECT_EQ(private_runtime_dir(), own_);
    EXPECT_TRUE(private_folder(own_));
  }
  // The session's folder taken the same way falls back the same way.
  if (root) {
    make(run_ + "/lumatap", 0700, kNobody);
    ::setenv("XDG_RUNTIME_DIR", run_.c_str(), 1);
    EXPECT_EQ(private_runtime_dir(), own_);
  }
}

TEST_F(RuntimeDir, NoneWhenEveryPlaceIsTakenOrMissing) {
  make(shared_, 0755, ::getuid());
  ::unsetenv("HOME");
  EXPECT_EQ(private_runtime_dir(), "");
  // A home that others may write to could have its folder swapped.
  ::setenv("HOME", home_.c_str(), 1);
  make(home_ + "/.cache", 0777, ::getuid());
  EXPECT_EQ(private_runtime_dir(), "");
}

}  // namespace
