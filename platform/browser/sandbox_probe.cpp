#include "browser/sandbox_probe.h"

#include <glib.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace lumatap::browser {
namespace {

struct Probe {
  bool started = false;
  GPid pid = 0;  // 0: no probe runs (no bubblewrap, or refused)
  bool answered = false;
  bool usable = false;
};

Probe& probe() {
  static Probe p;
  return p;
}

bool refused_by_user() {
  const char* env = std::getenv("LUMATAP_BROWSER_NO_SANDBOX");
  return env && std::string(env) == "1";
}

}  // namespace

void start_sandbox_probe() {
  Probe& p = probe();
  if (p.started) return;
  p.started = true;
  if (refused_by_user()) return;
  gchar* bwrap = g_find_program_in_path("bwrap");
  if (!bwrap) return;
  const gchar* argv[] = {
      bwrap,           "--ro-bind",         "/",         "/",    "--dev", "/dev", "--proc", "/proc",
      "--unshare-all", "--die-with-parent", "/bin/true", nullptr};
  GPid pid = 0;
  if (g_spawn_async(
          nullptr, const_cast<gchar**>(argv), nullptr,
          GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
          nullptr, nullptr, &pid, nullptr))
    p.pid = pid;
  g_free(bwrap);
}

bool sandbox_usable() {
  start_sandbox_probe();
  Probe& p = probe();
  if (p.answered) return p.usable;
  p.answered = true;
  if (!p.pid) return false;
  int status = 0;
  pid_t r;
  do r = ::waitpid(p.pid, &status, 0);
  while (r < 0 && errno == EINTR);
  g_spawn_close_pid(p.pid);
  p.usable = r == p.pid && g_spawn_check_wait_status(status, nullptr);
  return p.usable;
}

}  // namespace lumatap::browser
