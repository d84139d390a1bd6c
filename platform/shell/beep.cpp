#include "shell/beep.h"

#include <gdk/gdk.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "shell/detail/shell_execute_internal.h"

BOOL MessageBeep(UINT type) {
  // Only a display the program has already opened: a beep never opens one.
  GdkDisplay* display = gdk_display_get_default();
  BOOL accepted = FALSE;
  if (display) {
    gdk_display_beep(display);
    gdk_display_flush(display);
    accepted = TRUE;
  } else if (::isatty(STDERR_FILENO)) {
    std::fputs("\a", stderr);
    std::fflush(stderr);
  }
  if (lumatap::shell::log_enabled()) {
    lumatap::shell::log_line("MessageBeep type=" + std::to_string(type) +
                             " accepted=" + std::to_string(accepted));
  }
  return accepted;
}
