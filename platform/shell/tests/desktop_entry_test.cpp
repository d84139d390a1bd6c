// Exec values as desktop entries quote them: every argument survives a
// reader that undoes the string escapes and then the quoting.
#include "shell/desktop_entry.h"

#include <gtest/gtest.h>

namespace {

TEST(DesktopExecValue, QuotesAndEscapesEachArgument) {
  struct Case {
    std::vector<std::string> argv;
    const char* value;
  } cases[] = {
      {{"/usr/bin/prog"}, R"("/usr/bin/prog")"},
      {{"/a b/Program Files/x", "/SHOW_CONFIGURATION"}, R"("/a b/Program Files/x" "/SHOW_CONFIGURATION")"},
      {{"say \"hi\""}, R"("say \\"hi\\"")"},
      {{"$HOME`x`"}, R"("\\$HOME\\`x\\`")"},
      {{"C:\\dir"}, R"("C:\\\\dir")"},
      {{"100%"}, R"("100%%")"},
      {{"line\nbreak"}, R"("line break")"},
      {{""}, R"("")"},
  };
  for (const Case& c : cases) EXPECT_EQ(lumatap::shell::desktop_exec_value(c.argv), c.value);
}

}  // namespace
