// The test's session manager starts what a real one would, and nothing else.
#include "autostart.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "temp_dir.h"

namespace lumatap::test {
namespace {

namespace fs = std::filesystem;

TEST(Autostart, HonoursTheEntriesConditions) {
  TempDir dir("autostart");
  fs::path user = dir / "user", system = dir / "system";
  fs::create_directories(user);
  fs::create_directories(system);
  struct Entry {
    fs::path folder;
    const char* name;
    const char* keys;
  } entries[] = {
      {user, "plain", "Exec=/bin/true plain\n"},
      {user, "hidden", "Exec=/bin/true hidden\nHidden=true\n"},
      {user, "only-here", "Exec=/bin/true only-here\nOnlyShowIn=Other;Lumatest;\n"},
      {user, "only-elsewhere", "Exec=/bin/true only-elsewhere\nOnlyShowIn=Other;\n"},
      {user, "not-here", "Exec=/bin/true not-here\nNotShowIn=Lumatest;\n"},
      {user, "missing", "Exec=/bin/true missing\nTryExec=/nonexistent/program\n"},
      {user, "on-path", "Exec=/bin/true on-path\nTryExec=sh\n"},
      {user, "quoted", "Exec=env \"A=b c\" \"/a \\\\\"q\\\\\"\" %u 100%%\n"},
      {system, "plain", "Exec=/bin/true system-plain\n"},  // the user's entry of this name wins
      {system, "system-only", "Exec=/bin/true system-only\n"},
      {user, "other-group", "Exec=/bin/true other-group\n[Desktop Action x]\nExec=/bin/false\n"},
  };
  for (const Entry& e : entries)
    std::ofstream(e.folder / (std::string(e.name) + ".desktop")) << "[Desktop Entry]\nType=Application\nName=n\n"
                                                                  << e.keys;
  std::map<std::string, std::vector<std::string>> started;
  for (const auto& c : autostart_commands({user, system}, "Lumatest")) started[c.entry.stem()] = c.argv;
  using V = std::vector<std::string>;
  std::map<std::string, V> expected = {
      {"plain", V{"/bin/true", "plain"}},
      {"only-here", V{"/bin/true", "only-here"}},
      {"on-path", V{"/bin/true", "on-path"}},
      {"quoted", V{"env", "A=b c", "/a \"q\"", "100%"}},
      {"system-only", V{"/bin/true", "system-only"}},
      {"other-group", V{"/bin/true", "other-group"}},
  };
  EXPECT_EQ(started, expected);
}

}  // namespace
}  // namespace lumatap::test
