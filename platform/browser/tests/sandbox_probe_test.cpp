#include "browser/sandbox_probe.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace {

// The probe answers once per process, so each case asks in a child of its own:
// PATH is the case's folder alone, where a stand-in bwrap ends as told.
int answer_in_child(const std::filesystem::path& path, bool refuse_by_variable) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("PATH", path.c_str(), 1);
    if (refuse_by_variable)
      ::setenv("LUMATAP_BROWSER_NO_SANDBOX", "1", 1);
    else
      ::unsetenv("LUMATAP_BROWSER_NO_SANDBOX");
    lumatap::browser::start_sandbox_probe();
    bool first = lumatap::browser::sandbox_usable();
    bool again = lumatap::browser::sandbox_usable();
    ::_exit(first != again ? 2 : first ? 1 : 0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SandboxProbe, AnswersFromBubblewrapsRun) {
  struct Case {
    const char* what;
    const char* bwrap;  // the stand-in's script; null: no bwrap at all
    bool refuse_by_variable;
    int answer;  // 1 usable, 0 not
  };
  const Case cases[] = {
      {"namespaces granted", "exit 0", false, 1},
      {"namespaces refused", "echo 'No permissions to create new namespace' >&2; exit 1", false, 0},
      {"bwrap killed", "kill -9 $$", false, 0},
      {"no bwrap", nullptr, false, 0},
      {"sandbox turned off by the variable", "exit 0", true, 0},
  };
  for (const Case& c : cases) {
    lumatap::test::TempDir dir("sbx");
    if (c.bwrap) {
      lumatap::test::write_file(dir / "bwrap", std::string("#!/bin/sh\n") + c.bwrap + "\n");
      std::filesystem::permissions(dir / "bwrap", std::filesystem::perms::owner_all);
    }
    EXPECT_EQ(answer_in_child(dir.path(), c.refuse_by_variable), c.answer) << c.what;
  }
}

}  // namespace
