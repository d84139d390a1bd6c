// Whether a process runs, as the tests that wait for programs to end see it.
#include "process.h"

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "temp_dir.h"
#include "wait.h"

namespace {

namespace t = lumatap::test;
namespace fs = std::filesystem;

char main_thread_state(int pid) {
  std::string stat = t::read_file("/proc/" + std::to_string(pid) + "/stat");
  size_t paren = stat.rfind(')');
  return paren == std::string::npos || paren + 2 >= stat.size() ? '?' : stat[paren + 2];
}

// A child whose main thread ends at once; with `other_thread`, one more
// thread keeps the process running, as one still ending its threads would.
int child_whose_main_thread_exits(bool other_thread) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (!other_thread) ::_exit(0);
    std::thread([] {
      for (;;) ::pause();
    }).detach();
    // The thread alone ends, without unwinding into the test framework.
    ::syscall(SYS_exit, 0);
  }
  return pid;
}

TEST(Alive, MainThreadGoneIsAliveOnlyWhileAnotherThreadRuns) {
  struct Case {
    const char* name;
    bool other_thread;
  } cases[] = {{"zombie", false}, {"main thread gone, other thread running", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int pid = child_whose_main_thread_exits(c.other_thread);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(t::wait_until("the main thread to exit", [&] { return main_thread_state(pid) == 'Z'; }));
    EXPECT_EQ(t::alive(pid), c.other_thread);
    ::kill(pid, SIGKILL);
    EXPECT_TRUE(t::wait_until("the last thread to end", [&] { return !t::alive(pid); }));
    ::waitpid(pid, nullptr, 0);
    EXPECT_FALSE(t::alive(pid));
  }
}

// The one scan of /proc finds a program by its name, its environment and the
// folder of its file, while it runs: never as a zombie, still while only a
// thread other than its main one runs.
TEST(FindProcesses, ByNameEnvironmentAndFolderWhileRunning) {
  t::TempDir dir("fp");
  fs::copy_file("/bin/sleep", dir / "lt-sleeper");
  const std::string mark = "LT_FIND_MARK=" + dir.path().string();
  t::Process sleeper = t::start({(dir / "lt-sleeper").string(), "600"}, {.env = {mark}});
  const int pid = sleeper.pid();
  ASSERT_TRUE(
      t::wait_until("the copy of sleep to run", [&] { return t::program_file(pid) == dir / "lt-sleeper"; }));
  const std::vector<int> just_it = {pid}, none = {};
  struct Case {
    const char* name;
    std::vector<int> found, expected;
  } running[] = {
      {"by name", t::find_processes("lt-sleeper"), just_it},
      {"by name and environment", t::find_processes("lt-sleeper", mark), just_it},
      {"another value of the variable", t::find_processes("lt-sleeper", mark + "x"), none},
      {"a prefix of the name", t::find_processes("lt-sleep"), none},
      {"by folder", t::processes_running_from(dir.path()), just_it},
      {"a folder whose name starts alike", t::processes_running_from(dir.path().string() + "x"), none},
  };
  for (const Case& c : running) EXPECT_EQ(c.found, c.expected) << c.name;

  ::kill(pid, SIGKILL);  // a zombie until reaped
  ASSERT_TRUE(
      t::wait_until("the copy of sleep to be a zombie", [&] { return main_thread_state(pid) == 'Z'; }));
  EXPECT_EQ(t::find_processes("lt-sleeper"), none);
  EXPECT_EQ(t::processes_running_from(dir.path()), none);

  const fs::path tests = t::program_file(::getpid()).parent_path();
  int threaded = child_whose_main_thread_exits(true);
  ASSERT_TRUE(t::wait_until("the main thread to exit", [&] { return main_thread_state(threaded) == 'Z'; }));
  std::vector<int> from_tests = t::processes_running_from(tests);
  EXPECT_EQ(std::count(from_tests.begin(), from_tests.end(), threaded), 1)
      << "main thread gone, pid " << threaded;
  EXPECT_FALSE(t::command_line(threaded).empty());
  ::kill(threaded, SIGKILL);
  ::waitpid(threaded, nullptr, 0);
}

TEST(Alive, ARunningProcessIsAliveAndOneWithoutIdIsNot) {
  EXPECT_TRUE(t::alive(::getpid()));
  EXPECT_FALSE(t::alive(0));
  EXPECT_FALSE(t::alive(-1));
}

// Where a child's two output streams go, by the logs it is given.
TEST(Start, StdoutAndStderrGoToTheirLogs) {
  struct Case {
    bool log, err_log;
    std::string in_log, in_err_log;
  } cases[] = {
      {true, false, "out\nerr\n", ""},
      {true, true, "out\n", "err\n"},
      {false, true, "", "err\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("log ") + (c.log ? "given" : "none") + ", err_log " +
                 (c.err_log ? "given" : "none"));
    t::TempDir dir("logs");
    t::StartOptions options;
    if (c.log) options.log = dir.path() / "log";
    if (c.err_log) options.err_log = dir.path() / "err";
    // The shell is the program started here, not a way of starting one.
    t::Process p = t::start({"sh", "-c", "echo out; echo err >&2"}, options);
    ASSERT_TRUE(p.ends(t::kDefaultWait));
    EXPECT_EQ(p.exit_code(), 0);
    EXPECT_EQ(t::read_file(dir.path() / "log"), c.in_log);
    EXPECT_EQ(t::read_file(dir.path() / "err"), c.in_err_log);
  }
}

}  // namespace
