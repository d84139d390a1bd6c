// Programs started by tests without a shell: each argument is one vector
// element, so nothing needs quoting. The header needs no system headers.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumatap::test {

struct StartOptions {
  // "NAME=VALUE" entries set in the child on top of this process's
  // environment; a bare "NAME" removes that variable.
  std::vector<std::string> env{};
  // The child's stdout and stderr are appended here; empty: /dev/null.
  std::filesystem::path log{};
  // When given, the child's stderr is appended here instead, apart from stdout.
  std::filesystem::path err_log{};
  // The child's working folder; empty: ours.
  std::filesystem::path cwd{};
  // The child reads a pipe whose writing end the Process holds (close_input).
  bool input_pipe = false;
};

// A started child. Destroying one that still runs kills and reaps it.
class Process {
 public:
  Process() = default;
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  ~Process();

  int pid() const { return pid_; }
  explicit operator bool() const { return pid_ > 0; }
  // Neither ended nor a zombie.
  bool running();
  // Waits until it has ended (and reaps it); the failure names the program.
  ::testing::AssertionResult ends(std::chrono::milliseconds within);
  // Its exit code once ended; -1 when a signal ended it.
  std::optional<int> exit_code();
  void terminate();  // SIGTERM
  void kill();       // SIGKILL, then reaps
  // Closes the writing end of the child's input pipe (the child reads end of file).
  void close_input();

 private:
  friend Process start(const std::vector<std::string>& argv, const StartOptions& options);
  bool reap(bool block);
  int pid_ = -1;
  int input_ = -1;
  std::optional<int> status_;
  std::string name_;
};

// Starts argv[0] (searched in PATH when it has no slash); throws when it cannot fork.
Process start(const std::vector<std::string>& argv, const StartOptions& options = {});

struct Output {
  int exit_code = -1;  // -1: the program did not exit normally
  std::string out;     // stdout
  std::string err;     // stderr
};
// Runs a program to its end and collects what it wrote (options.log and input_pipe unused).
Output run(const std::vector<std::string>& argv, const StartOptions& options = {});

// Whether any process (ours or not) with this id runs: a zombie has ended, one
// whose main thread has exited runs while any of its threads does.
bool alive(int pid);
::testing::AssertionResult ends(int pid, std::chrono::milliseconds within);
// SIGKILL to a process that is not our child (a server a client started).
void kill_process(int pid);
// A process's arguments, argv[0] first; empty when it is gone.
std::vector<std::string> command_line(int pid);
// One scan of /proc: the running processes (zombies skipped) whose argv[0]
// ends in `program` as a file name and, when given, whose environment holds
// `environment_entry` ("NAME=VALUE") exactly.
std::vector<int> find_processes(const std::string& program, const std::string& environment_entry = "");
// The program file a process runs; empty when it is gone.
std::filesystem::path program_file(int pid);
// The same scan: the running processes whose program file lies below folder.
std::vector<int> processes_running_from(const std::filesystem::path& folder);

// The exit code behind a status from std::system or pclose; -1 when the
// program did not exit normally (a signal ended it).
int exit_code(int status);
// This test process's id, for names that must not collide between processes.
long process_id();

}  // namespace lumatap::test
