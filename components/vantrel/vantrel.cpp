// The administration program stand-in: with /SHOW_CONFIGURATION it starts the
// button configuration program, detached, and returns at once.
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string own_folder() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/'));
}

// Beside this program first (a build folder), then the build named by the
// installation's run environment.
std::string find_configuration_program() {
  std::string beside = own_folder() + "/brisklet.exe";
  if (::access(beside.c_str(), X_OK) == 0) return beside;
  if (const char* build = std::getenv("LUMATAP_BUILD_DIR")) {
    std::string built = std::string(build) + "/bin/brisklet.exe";
    if (::access(built.c_str(), X_OK) == 0) return built;
  }
  return {};
}

// Twice forked, so the program is nobody's child and leaves no zombie.
bool start_detached(const std::string& program) {
  pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && ::strcasecmp(argv[1], "/SHOW_CONFIGURATION") == 0) {
    std::string program = find_configuration_program();
    if (program.empty()) {
      std::fprintf(stderr,
                   "Vantrel: brisklet.exe was not found beside this program or in $LUMATAP_BUILD_DIR/bin\n");
      return 1;
    }
    return start_detached(program) ? 0 : 1;
  }
  std::fprintf(stderr,
               "Usage: Vantrel.exe /SHOW_CONFIGURATION\n"
               "  Opens the button configuration program (brisklet.exe).\n");
  return 1;
}
