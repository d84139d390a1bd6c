// The activating side: CoCreateInstance with CLSCTX_LOCAL_SERVER reaches a
// running registration of the class, or starts the class's LocalServer32
// program with -Embedding and waits for it to register.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "com/local_server.h"
#include "com/local_server_internal.h"
#include "com/ref_counted.h"
#include "com/runtime.h"
#include "files/paths.h"
#include "registry/registry.h"
#include "remoting/remoting.h"

extern char** environ;

// Referenced by the library's link options so that linking it installs activation.
extern "C" int lumatap_local_server_anchor;
extern "C" {
int lumatap_local_server_anchor = 0;
}

namespace lumatap::com::local_server {

namespace {

constexpr long kStartTimeoutMs = 10000;
constexpr int kMaxStarts = 3;

long now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

bool process_alive(pid_t pid) {
  if (pid <= 0) return false;
  if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
  // An orphan that nobody has reaped yet is as gone as one that was.
  std::string stat = read_small_file("/proc/" + std::to_string(pid) + "/stat").value_or("");
  std::size_t paren = stat.rfind(')');
  return !(paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z');
}

void remove_stale(const std::string& dir, REFCLSID clsid, const std::string& seen) {
  FileLock file_lock(dir + "/" + lock_name(clsid));
  std::string reg_path = dir + "/" + registration_name(clsid);
  auto text = read_small_file(reg_path);
  if (!text || *text != seen) return;  // someone registered anew meanwhile
  if (auto reg = parse_registration(*text)) ::unlink((dir + "/" + reg->socket_name).c_str());
  ::unlink(reg_path.c_str());
}

// S_OK with the object; S_FALSE when no registration can serve now.
HRESULT try_running(const std::string& dir, REFCLSID clsid, REFIID riid, void** out, long* registrant) {
  auto text = read_small_file(dir + "/" + registration_name(clsid));
  if (!text) return S_FALSE;
  auto reg = parse_registration(*text);
  if (!reg) {
    remove_stale(dir, clsid, *text);
    return S_FALSE;
  }
  *registrant = reg->pid;
  HRESULT hr = S_OK;
  auto client = remoting::Client::connect(dir + "/" + reg->socket_name, reg->token, 0, &hr);
  if (!client) {
    remove_stale(dir, clsid, *text);
    return S_FALSE;
  }
  remoting::RootRequest request;
  request.kind = remoting::RootKind::Create;
  request.clsid = clsid;
  IDispatch* object = nullptr;
  hr = client->get_root(request, &object);
  // A single-use registration that served someone else just before us.
  if (hr == CO_E_SERVER_STOPPING || hr == RPC_E_DISCONNECTED) return S_FALSE;
  if (FAILED(hr)) return hr;
  hr = object->QueryInterface(riid, out);
  object->Release();
  return hr;
}

std::string unix_program(const std::string& program) {
  if (!program.empty() && program[0] == '/') return program;
  return lumatap::dos_to_unix(program).value_or(std::string());
}

bool is_file(const std::string& program) {
  std::string path = unix_program(program);
  return !path.empty() && ::access(path.c_str(), F_OK) == 0;
}

// Starts the program detached (its own session, no descriptors of ours, the
// standard ones on /dev/null). No shell sees the command.
HRESULT start_server(const ServerCommand& cmd, pid_t* started) {
  std::string path = unix_program(cmd.program);
  if (path.empty() || ::access(path.c_str(), F_OK) != 0) return CO_E_APPNOTFOUND;
  if (::access(path.c_str(), X_OK) != 0) return CO_E_SERVER_EXEC_FAILURE;
  std::vector<std::string> args{path};
  args.insert(args.end(), cmd.args.begin(), cmd.args.end());
  args.push_back("-Embedding");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The server learns who waits for it, so it can tell when that client is gone.
  std::vector<std::string> env_text{std::string(kStartedForEnv) + "=" + std::to_string(::getpid())};
  const std::string env_prefix = std::string(kStartedForEnv) + "=";
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, env_prefix.c_str(), env_prefix.size()) != 0) env_text.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  long max_fd = ::sysconf(_SC_OPEN_MAX);
  if (max_fd < 0 || max_fd > 65536) max_fd = 65536;

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return CO_E_SERVER_EXEC_FAILURE;
  pid_t middle = ::fork();
  if (middle < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return CO_E_SERVER_EXEC_FAILURE;
  }
  if (middle == 0) {
    // Only async-signal-safe calls from here on.
    ::close(report[0]);
    ::setsid();
    pid_t server = ::fork();
    if (server != 0) {
      int msg[2] = {1, static_cast<int>(server)};
      if (server > 0) (void)!::write(report[1], msg, sizeof msg);
      ::_exit(server > 0 ? 0 : 1);
    }
    int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
      ::dup2(null_fd, 0);
      ::dup2(null_fd, 1);
      ::dup2(null_fd, 2);
    }
    for (long fd = 3; fd < max_fd; ++fd)
      if (fd != report[1]) ::close(static_cast<int>(fd));
    ::signal(SIGPIPE, SIG_DFL);
    ::execve(path.c_str(), argv.data(), envp.data());
    int msg[2] = {2, errno};
    (void)!::write(report[1], msg, sizeof msg);
    ::_exit(127);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  HRESULT hr = S_OK;
  *started = 0;
  int msg[2];
  for (;;) {
    ssize_t n = ::read(report[0], msg, sizeof msg);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof msg)) break;
    if (msg[0] == 1) *started = msg[1];
    if (msg[0] == 2) hr = msg[1] == ENOENT ? CO_E_APPNOTFOUND : CO_E_SERVER_EXEC_FAILURE;
  }
  ::close(report[0]);
  if (SUCCEEDED(hr) && *started == 0) hr = CO_E_SERVER_EXEC_FAILURE;
  return hr;
}

HRESULT activate(REFCLSID clsid, REFIID riid, void** out) {
  std::string dir = remoting::private_runtime_dir();
  if (dir.empty()) return E_ACCESSDENIED;
  long deadline = now_ms() + kStartTimeoutMs;
  pid_t child = 0;
  int starts = 0;
  bool child_registered = false;
  for (;;) {
    long registrant = 0;
    HRESULT hr = try_running(dir, clsid, riid, out, &registrant);
    if (hr != S_FALSE) return hr;
    if (child && registrant == child) child_registered = true;
    // Ours served another client before we reached it: start one more.
    bool need_start = starts == 0 || (child_registered && registrant != child);
    if (need_start) {
      if (starts == kMaxStarts) return CO_E_SERVER_EXEC_FAILURE;
      std::string value;
      {
        char buf[kMaxCommandLine + 1];
        LONG size = sizeof buf;
        std::string key = "CLSID\\" + guid_to_string(clsid) + "\\LocalServer32";
        if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), buf, &size) != ERROR_SUCCESS)
          return REGDB_E_CLASSNOTREG;
        value.assign(buf, strnlen(buf, size > 0 ? static_cast<std::size_t>(size) : 0));
      }
      auto cmd = parse_server_command(value, is_file);
      if (!cmd) return CO_E_APPNOTFOUND;
      hr = start_server(*cmd, &child);
      if (FAILED(hr)) return hr;
      ++starts;
      child_registered = false;
      deadline = now_ms() + kStartTimeoutMs;
    } else if (!process_alive(child)) {
      return CO_E_SERVER_EXEC_FAILURE;  // ended without serving us
    }
    if (now_ms() >= deadline) return CO_E_SERVER_EXEC_FAILURE;
    ::usleep(20000);
  }
}

// What CoGetClassObject hands out for a local class: creation happens on
// CreateInstance, so a single-use server is only taken when an object is wanted.
class LocalClassFactory final : public RefCounted<IClassFactory, IID_IClassFactory> {
 public:
  explicit LocalClassFactory(REFCLSID clsid) : clsid_(clsid) {}
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return activate(clsid_, riid, object);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  ~LocalClassFactory() = default;
  CLSID clsid_;
};

HRESULT local_class_object(REFCLSID clsid, REFIID riid, void** object) {
  auto* factory = new LocalClassFactory(clsid);
  HRESULT hr = factory->QueryInterface(riid, object);
  factory->Release();
  return hr;
}

[[maybe_unused]] const bool installed = (lumatap::com::install_local_server_activation(), true);

}  // namespace
}  // namespace lumatap::com::local_server

namespace lumatap::com {

void install_local_server_activation() { set_local_server_activator(local_server::local_class_object); }

}  // namespace lumatap::com
