// Whether a process runs, as the tests that wait for programs to end see it.
#include "process.h"

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "temp_dir.h"
#include "wait.h"

namespace {

namespace t = lumatap::test;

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

TEST(Alive, ARunningProcessIsAliveAndOneWithoutIdIsNot) {
  EXPECT_TRUE(t::alive(::getpid()));
  EXPECT_FALSE(t::alive(0));
  EXPECT_FALSE(t::alive(-1));
}

}  // namespace
