#include "namespace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using lumatap::shelltree::children;
using lumatap::shelltree::display_name;
using lumatap::shelltree::Item;

TEST(ShellTreeNames, AsTheShellShowsThem) {
  struct Case {
    const char* name;
    bool folder;
    const char* shown;
  } cases[] = {
      {"Editor.lnk", false, "Editor"},  {"News.URL", false, "News"}, {"notes.txt", false, "notes.txt"},
      {"Tools.lnk", true, "Tools.lnk"}, {".lnk", false, ".lnk"},     {"a.lnk.bak", false, "a.lnk.bak"},
  };
  for (const Case& c : cases) EXPECT_EQ(display_name(c.name, c.folder), c.shown) << c.name;
}

class ShellTreeFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LUMATAP_PREFIX", prefix_.c_str(), 1);
    for (const char* f :
         {"a/Zeta.lnk", "a/alpha.url", "a/Games/x.lnk", "a/.hidden", "a/desktop.ini", "b/beta.txt",
          "b/games/y.lnk", "b/Office/z.lnk", "b/zeta.LNK", "b/Alpha.lnk", "b/games/X.lnk"}) {
      fs::path p = fs::path(prefix_) / "drive_c" / f;
      fs::create_directories(p.parent_path());
      std::ofstream(p) << "x";
    }
  }
  lumatap::test::TempDir dir_{"shelltree"};
  std::string prefix_ = dir_.path().string();
};

TEST_F(ShellTreeFolders, MergedFoldersFirstInNameOrder) {
  // A file in both folders (its name in any case) shows once, as the first
  // folder has it; a shortcut and an Internet shortcut of one name are two files.
  EXPECT_EQ(children({"C:\\a", "C:\\b\\", "C:\\missing"}),
            (std::vector<Item>{{"Games", {"C:\\a\\Games", "C:\\b\\games"}, true},
                               {"Office", {"C:\\b\\Office"}, true},
                               {"alpha", {"C:\\a\\alpha.url"}, false},
                               {"Alpha", {"C:\\b\\Alpha.lnk"}, false},
                               {"beta.txt", {"C:\\b\\beta.txt"}, false},
                               {"Zeta", {"C:\\a\\Zeta.lnk"}, false}}));
  EXPECT_EQ(
      children({"C:\\a\\Games", "C:\\b\\games"}),
      (std::vector<Item>{{"x", {"C:\\a\\Games\\x.lnk"}, false}, {"y", {"C:\\b\\games\\y.lnk"}, false}}));
  EXPECT_TRUE(children({"C:\\missing"}).empty());
}

}  // namespace
