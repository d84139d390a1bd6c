// lumatap-keyd: the key service. Started with the graphical session (the
// setup's autostart entry) and, when it is not running, by the first
// ButtonAdvisor; one per display session (a second for the same display
// exits), ending when its display goes.
//   lumatap-keyd [--detach]
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "keyd/key_catcher.h"
#include "keyd/key_service.h"
#include "keyd/key_table.h"
#include "keyd/launcher.h"
#include "keyd/user_notice.h"
#include "keyd/x_keys.h"
#include "keyd_socket.h"
#include "settings.h"
#include "text/text.h"

namespace {

volatile sig_atomic_t stop_requested = 0;
void on_signal(int) { stop_requested = 1; }

}  // namespace

int main(int argc, char** argv) {
  bool detach = argc > 1 && std::strcmp(argv[1], "--detach") == 0;
  std::string path = lumatap::buttons::keyd::socket_path();
  if (detach) {
    // The starter waits for this process only; the service lives on in a grandchild.
    pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid > 0) return 0;
    setsid();
    // Whoever started us may be reading our output; a daemon says nothing there.
    int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd >= 0) {
      dup2(null_fd, 0);
      dup2(null_fd, 1);
      close(null_fd);
    }
  }
  // After detaching: whoever started us does not wait while the user is told.
  if (path.empty()) {
    lumatap::buttons::keyd::tell_user(
        "The Lumatap buttons cannot start",
        "The key service needs a folder that only you can use, and none could be made: the shared "
        "one in /tmp belongs to another user or is open to others, and none could be made in your "
        "home folder. Ask your administrator to remove /tmp/lumatap-" +
            std::to_string(getuid()) + ", then log in again.");
    return 1;
  }
  signal(SIGPIPE, SIG_IGN);
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);

  lumatap::buttons::keyd::KeyService service(lumatap::buttons::keyd::launch_target, [](int id) {
    return lumatap::buttons::effective_setting(id).path;
  });
  if (!service.listen(path)) return 0;  // another service runs
  // Ready for clients: one that started us may connect now. The keys are
  // caught a moment later ("keys: ..."), once the way to catch them is known.
  std::printf("lumatap-keyd: listening on %s\n", path.c_str());
  std::fflush(stdout);
  using namespace lumatap::buttons::keyd;
  SessionFacts facts = session_facts();
  // The service lives as long as its display: a connection of its own, with
  // no keys, tells when that ends, whichever way the keys are caught.
  std::unique_ptr<XKeys> display;
  if (!facts.x_display.empty()) {
    display = XKeys::open(facts.x_display, {});
    if (!display) {
      std::fprintf(stderr, "lumatap-keyd: cannot open display %s\n", facts.x_display.c_str());
      return 1;
    }
    service.watch(display->fd(), [&] { display->dispatch(KeyEvents{}); });
  }
  std::vector<KeyBinding> table = read_key_table();
  KeyCatcher keys(
      service, table,
      // Titles are in the ANSI code page; the desktop reads UTF-8.
      button_shortcuts(
          table, [](int id) { return lumatap::ansi_to_utf8(lumatap::buttons::effective_setting(id).title); }),
      [](const Notice& n) { tell_user(n.summary, n.body); },
      [](const std::string& line) {
        std::printf("lumatap-keyd: %s\n", line.c_str());
        std::fflush(stdout);
      });
  keys.start(facts);
  while (!stop_requested && !(display && display->lost())) {
    service.run_once(500);
    keys.dispatch();
  }
  return 0;
}
