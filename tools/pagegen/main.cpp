// pagegen: builds the language copies of the configuration pages and the
// resource fragments that list them. One command per file; this one dispatches.
#include <cstdio>
#include <cstring>
#include <string>

#include "project.h"

namespace {

constexpr const char* kUsage =
    "usage: pagegen COMMAND OPTIONS...\n"
    "  page    --languages TSV --catalogs DIR --out-dir DIR TEMPLATE.htm...\n"
    "          writes DIR/<language id>/<name> for every language\n"
    "  strings --languages TSV --catalogs DIR --out FILE.rc TEMPLATE.rc.in\n"
    "          writes the template once per language under its LANGUAGE statement\n"
    "  rc      --languages TSV --manifest FILE --pages-dir DIR --out FILE.rc\n"
    "          writes the list of HTML resources\n"
    "  check   --languages TSV --catalogs DIR --pot FILE [TEMPLATE...]\n"
    "          every text of the templates in the template catalog, every entry of it\n"
    "          translated in every catalog\n";

struct Command {
  const char* name;
  int (*run)(const pagegen::Options&);
};

constexpr Command kCommands[] = {
    {"page", pagegen::command_page},
    {"strings", pagegen::command_strings},
    {"rc", pagegen::command_rc},
    {"check", pagegen::command_check},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  for (const Command& c : kCommands) {
    if (std::strcmp(argv[1], c.name) != 0) continue;
    pagegen::Options options;
    std::string error;
    if (!pagegen::parse_options(argc, argv, 2, options, error)) {
      std::fprintf(stderr, "pagegen %s: %s\n", c.name, error.c_str());
      return 2;
    }
    return c.run(options);
  }
  std::fprintf(stderr, "pagegen: unknown command '%s'\n%s", argv[1], kUsage);
  return 2;
}
