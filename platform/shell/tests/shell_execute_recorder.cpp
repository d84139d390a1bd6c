// Started by the shell tests: appends its working directory, arguments and
// the variable named by LUMATAP_RECORDER_ENV, one per line, to the file named
// by LUMATAP_RECORDER_OUT, then a line "--".
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const char* out = std::getenv("LUMATAP_RECORDER_OUT");
  if (!out) return 1;
  FILE* f = std::fopen(out, "a");
  if (!f) return 1;
  char cwd[4096];
  std::fprintf(f, "cwd=%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
  // Descriptors beyond the standard three must not have been inherited.
  int open_fds = 0;
  for (int fd = 3; fd < 64; ++fd) {
    if (fd != fileno(f) && fcntl(fd, F_GETFD) != -1) ++open_fds;
  }
  std::fprintf(f, "fds=%d\n", open_fds);
  std::fprintf(f, "sid=%d\n", getsid(0) == getpid() ? 1 : 0);
  for (int i = 1; i < argc; ++i) std::fprintf(f, "arg=%s\n", argv[i]);
  if (const char* name = std::getenv("LUMATAP_RECORDER_ENV")) {
    const char* value = std::getenv(name);
    std::fprintf(f, "env %s%s%s\n", name, value ? "=" : " unset", value ? value : "");
  }
  std::fprintf(f, "--\n");
  std::fclose(f);
  return 0;
}
