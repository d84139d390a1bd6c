// reg: reads and changes the installation's registry from the command line.
#include <cstring>
#include <string>
#include <string_view>

#include "common.h"
#include "terminal_text.h"

int main(int argc, char** argv) {
  if (argc < 2) return reg::usage(reg::kFailed);
  std::string_view command = argv[1];
  reg::init_terminal_text();
  reg::TerminalOutput output;
  reg::Args args;
  for (int i = 2; i < argc; ++i) {
    auto arg = reg::from_terminal(argv[i]);
    if (!arg) return reg::fail("argument " + std::to_string(i) + " holds characters the system code page cannot");
    args.push_back(std::move(*arg));
  }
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
