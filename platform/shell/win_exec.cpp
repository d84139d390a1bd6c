// WinExec: a program of the installation started with its arguments as a
// list, through the shell's detached start, and logged like the shell's starts.
#include <sys/stat.h>

#include <new>

#include "base/errors.h"
#include "files/paths.h"
#include "shell/detail/shell_execute_internal.h"
#include "shell/process.h"
#include "shell/shell_execute.h"
#include "text/text.h"

UINT WinExec(LPCSTR command_line, UINT) {
  using namespace lumatap;
  UINT result = ERROR_FILE_NOT_FOUND;
  std::vector<std::string> argv;
  try {
    argv = split_command_line(command_line ? command_line : "");
    std::optional<std::string> unix;
    if (!argv.empty()) unix = dos_to_unix(argv[0]);
    struct stat st {};
    if (!unix || ::stat(unix->c_str(), &st) != 0) {
      result = ERROR_FILE_NOT_FOUND;
    } else if (!shell::is_native_program(*unix)) {
      result = ERROR_BAD_FORMAT;
    } else {
      argv[0] = *unix;
      for (std::size_t i = 1; i < argv.size(); ++i) argv[i] = ansi_to_utf8(argv[i]);
      result = shell::spawn_detached(argv, "") > 32 ? 33 : ERROR_FILE_NOT_FOUND;
    }
  } catch (const std::bad_alloc&) {
    result = 0;
  }
  if (shell::log_enabled())
    shell::log_line("WinExec command=" + shell::quoted(command_line ? command_line : "") +
                    " result=" + std::to_string(result));
  return result;
}
