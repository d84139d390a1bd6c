// Starting programs detached, and the shell's request log.
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "shell/detail/shell_execute_internal.h"
#include "shell/helper_environment.h"
#include "shell/shell_execute.h"

namespace lumatap::shell {

namespace {

// Runs in the started program before exec: its own session, so it outlives
// the caller and takes no signals meant for the caller's terminal.
void child_setup(gpointer) { ::setsid(); }

}  // namespace

int spawn_detached(const std::vector<std::string>& argv, const std::string& cwd_unix) {
  if (argv.empty() || argv[0].empty()) return SE_ERR_FNF;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib starts the program through an
  // intermediate child, so nothing is left for us to reap. Descriptors other
  // than the standard ones are closed; stdin reads /dev/null.
  GSpawnFlags flags = argv[0].find('/') == std::string::npos ? G_SPAWN_SEARCH_PATH : G_SPAWN_DEFAULT;
  GError* error = nullptr;
  char** env = win32::user_program_environment();
  gboolean ok = g_spawn_async(cwd_unix.empty() ? nullptr : cwd_unix.c_str(), args.data(), env, flags,
                              child_setup, nullptr, nullptr, &error);
  g_strfreev(env);
  if (ok) return 42;
  int code = SE_ERR_ACCESSDENIED;
  if (error && error->domain == G_SPAWN_ERROR) {
    switch (error->code) {
      case G_SPAWN_ERROR_CHDIR:
        code = SE_ERR_PNF;
        break;
      case G_SPAWN_ERROR_NOENT:
      case G_SPAWN_ERROR_NOTDIR:
        code = SE_ERR_FNF;
        break;
      case G_SPAWN_ERROR_NOMEM:
        code = 0;
        break;
      default:
        code = SE_ERR_ACCESSDENIED;
    }
  }
  if (error) g_error_free(error);
  return code;
}

bool log_enabled() {
  const char* path = std::getenv("LUMATAP_SHELL_LOG");
  return path && *path;
}

void log_line(const std::string& line) {
  const char* path = std::getenv("LUMATAP_SHELL_LOG");
  if (!path || !*path) return;
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  FILE* f = std::fopen(path, "ae");
  if (!f) return;
  std::fwrite(line.data(), 1, line.size(), f);
  std::fputc('\n', f);
  std::fclose(f);
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  // Long arguments are cut in the log only.
  size_t limit = text.size() > 512 ? 512 : text.size();
  for (size_t i = 0; i < limit; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (limit < text.size()) out += "...";
  out += '"';
  return out;
}

}  // namespace lumatap::shell
