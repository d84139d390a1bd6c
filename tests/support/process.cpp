#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "temp_dir.h"
#include "wait.h"

extern char** environ;

namespace lumatap::test {
namespace fs = std::filesystem;

namespace {

// The child's environment, made before the fork: after it only
// async-signal-safe calls are allowed.
std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& x : extra)
      replaced = replaced || x == name || x.compare(0, name.size() + 1, name + "=") == 0;
    if (!replaced) env.push_back(entry);
  }
  for (const std::string& x : extra)
    if (x.find('=') != std::string::npos) env.push_back(x);
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

struct Redirects {
  int in = -1, out = -1, err = -1;
};

int spawn(std::vector<std::string> argv, const StartOptions& o, const Redirects& r) {
  if (argv.empty()) throw std::invalid_argument("no program to start");
  std::vector<std::string> env = environment_with(o.env);
  std::vector<char*> args = pointers(argv), envp = pointers(env);
  std::string cwd = o.cwd.string();
  int pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(r.in >= 0 ? r.in : null, 0);
    ::dup2(r.out >= 0 ? r.out : null, 1);
    ::dup2(r.err >= 0 ? r.err : null, 2);
    // Every other descriptor of the test stays out of the child: a pipe end
    // kept open there would hold the pipe open for as long as the child lives.
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execvpe(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

// Whether a /proc stat line is of a task that still runs: not a zombie, not dead.
bool runs(const std::string& stat) {
  size_t paren = stat.rfind(')');
  if (paren == std::string::npos || paren + 2 >= stat.size()) return false;
  char state = stat[paren + 2];
  return state != 'Z' && state != 'X';
}

// Reads an entry of /proc/<pid> that goes with the process's memory (cmdline,
// environ, exe) through the first of its threads that still has it: the main
// thread's own entries are empty once it has exited, while others still run.
template <typename Read>
auto through_any_thread(int pid, Read read) -> decltype(read(fs::path())) {
  std::error_code ec;
  for (fs::directory_iterator task("/proc/" + std::to_string(pid) + "/task", ec), end; !ec && task != end;
       task.increment(ec))
    if (auto value = read(task->path()); !value.empty()) return value;
  return {};
}

// The numbers of /proc: every process's id.
std::vector<int> process_ids() {
  std::vector<int> ids;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") == std::string::npos) ids.push_back(std::stoi(name));
  }
  return ids;
}

}  // namespace

Process::Process(Process&& other) noexcept { *this = std::move(other); }

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    if (pid_ > 0) kill();
    close_input();
    pid_ = other.pid_;
    input_ = other.input_;
    status_ = other.status_;
    name_ = std::move(other.name_);
    other.pid_ = -1;
    other.input_ = -1;
    other.status_.reset();
  }
  return *this;
}

Process::~Process() {
  close_input();
  if (pid_ > 0 && !status_) kill();
}

bool Process::reap(bool block) {
  if (status_) return true;
  if (pid_ <= 0) return false;
  int status = 0;
  int r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  if (r == pid_) status_ = status;
  // Reaped by someone else (a SIGCHLD handler): it has ended all the same.
  else if (r < 0)
    status_ = -1;
  return status_.has_value();
}

bool Process::running() { return pid_ > 0 && !reap(false); }

::testing::AssertionResult Process::ends(std::chrono::milliseconds within) {
  return wait_until(name_ + " (pid " + std::to_string(pid_) + ") to end", within, [&] { return !running(); });
}

std::optional<int> Process::exit_code() {
  if (!reap(false)) return std::nullopt;
  return *status_ < 0 ? -1 : lumatap::test::exit_code(*status_);
}

void Process::terminate() {
  if (running()) ::kill(pid_, SIGTERM);
}

void Process::kill() {
  if (running()) {
    ::kill(pid_, SIGKILL);
    reap(true);
  }
}

void Process::close_input() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

Process start(const std::vector<std::string>& argv, const StartOptions& options) {
  Redirects r;
  int pipe_fds[2] = {-1, -1};
  if (options.input_pipe) {
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    r.in = pipe_fds[0];
  }
  auto open_log = [](const fs::path& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot open " + path.string());
    return fd;
  };
  if (!options.log.empty()) r.out = r.err = open_log(options.log);
  if (!options.err_log.empty()) r.err = open_log(options.err_log);
  Process p;
  p.pid_ = spawn(argv, options, r);
  p.name_ = fs::path(argv[0]).filename().string();
  if (r.out >= 0) ::close(r.out);
  if (r.err >= 0 && r.err != r.out) ::close(r.err);
  if (options.input_pipe) {
    ::close(pipe_fds[0]);
    p.input_ = pipe_fds[1];
  }
  return p;
}

Output run(const std::vector<std::string>& argv, const StartOptions& options) {
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  int pid = spawn(argv, options, {-1, out[1], err[1]});
  ::close(out[1]);
  ::close(err[1]);
  Output result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&result.out, &result.err};
  int open_ends = 2;
  while (open_ends > 0) {
    if (::poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !fds[i].revents) continue;
      char buf[4096];
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_ends;
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exit_code = exit_code(status);
  return result;
}

bool alive(int pid) {
  if (pid <= 0) return false;
  // The main thread reads as a zombie as soon as it has exited, while the
  // other threads may still be ending with the process's files (its
  // listening sockets among them) open: it runs while any thread does.
  // Threads (and the process) may go while they are listed: errors end the list.
  std::error_code ec;
  for (fs::directory_iterator task("/proc/" + std::to_string(pid) + "/task", ec), end; !ec && task != end;
       task.increment(ec))
    if (runs(read_file(task->path() / "stat"))) return true;
  return false;
}

::testing::AssertionResult ends(int pid, std::chrono::milliseconds within) {
  std::vector<std::string> args = command_line(pid);
  std::string name = args.empty() ? "process" : fs::path(args[0]).filename().string();
  return wait_until(name + " (pid " + std::to_string(pid) + ") to end", within, [&] { return !alive(pid); });
}

void kill_process(int pid) {
  if (pid > 0) ::kill(pid, SIGKILL);
}

std::vector<std::string> command_line(int pid) {
  std::string raw = through_any_thread(pid, [](const fs::path& task) { return read_file(task / "cmdline"); });
  std::vector<std::string> args;
  size_t at = 0;
  while (at < raw.size()) {
    size_t end = raw.find('\0', at);
    if (end == std::string::npos) end = raw.size();
    args.push_back(raw.substr(at, end - at));
    at = end + 1;
  }
  return args;
}

std::vector<int> find_processes(const std::string& program, const std::string& environment_entry) {
  std::vector<int> found;
  for (int pid : process_ids()) {
    if (!alive(pid)) continue;
    std::vector<std::string> args = command_line(pid);
    if (args.empty() || fs::path(args[0]).filename() != program) continue;
    if (!environment_entry.empty()) {
      std::string env =
          through_any_thread(pid, [](const fs::path& task) { return read_file(task / "environ"); });
      std::string wanted = environment_entry + '\0';
      if (env.compare(0, wanted.size(), wanted) != 0 && env.find('\0' + wanted) == std::string::npos)
        continue;
    }
    found.push_back(pid);
  }
  return found;
}

fs::path program_file(int pid) {
  return through_any_thread(pid, [](const fs::path& task) {
    std::error_code ec;
    return fs::read_symlink(task / "exe", ec);
  });
}

std::vector<int> processes_running_from(const fs::path& folder) {
  const std::string below = (folder / "").string();
  std::vector<int> found;
  for (int pid : process_ids())
    if (alive(pid) && program_file(pid).string().rfind(below, 0) == 0) found.push_back(pid);
  return found;
}

int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
long process_id() { return static_cast<long>(getpid()); }

}  // namespace lumatap::test
