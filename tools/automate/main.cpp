// automate COMMAND ...: one command per file; this only dispatches.
#include <cstdio>
#include <cstring>

#include "automate.h"

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: automate create PROGID|{CLSID} [--hold-seconds N | --until-stdin-closes] "
               "[--call NAME [ARGS...]]\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    usage();
    return kExitUsage;
  }
  if (std::strcmp(argv[1], "create") == 0) {
    int code = create_command(argc - 1, argv + 1);
    if (code == kExitUsage) usage();
    return code;
  }
  usage();
  return kExitUsage;
}
