// reg: reads and changes the installation's registry from the command line.
#include <cstring>
#include <string_view>

#include "common.h"

int main(int argc, char** argv) {
  if (argc < 2) return reg::usage(reg::kFailed);
  std::string_view command = argv[1];
  reg::Args args(argv + 2, argv + argc);
  struct Entry {
    const char* name;
    int (*run)(const reg::Args&);
  };
  static const Entry commands[] = {{"add", reg::cmd_add},
                                   {"query", reg::cmd_query},
                                   {"delete", reg::cmd_delete},
                                   {"import", reg::cmd_import},
                                   {"export", reg::cmd_export}};
  if (command == "/?" || command == "-?" || command == "--help" || command == "-h")
    return reg::usage(reg::kOk);
  for (const Entry& e : commands)
    if (lumatap::hive::names_equal(command, e.name)) return e.run(args);
  reg::fail("unknown command '" + std::string(command) + "'");
  return reg::usage(reg::kFailed);
}
