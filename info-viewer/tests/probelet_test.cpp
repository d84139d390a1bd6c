// probelet.exe as a process on a private X display, driven with real input
// (xdotool), its lists read back through the list-view dump of the class
// library, and the values checked against dmidecode on the same dump.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"
#include "temp_dir.h"
#include "wait.h"
#include "x_input.h"
#include "x_windows.h"
#include "xvfb_display.h"

namespace fs = std::filesystem;
namespace t = lumatap::test;
using namespace std::chrono_literals;

namespace {

lumatap::test::XvfbDisplay* display = nullptr;

class DisplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    display_ = std::make_unique<lumatap::test::XvfbDisplay>(1024, 768);
    display = display_.get();
  }
  void TearDown() override {
    display = nullptr;
    display_.reset();
  }

 private:
  std::unique_ptr<lumatap::test::XvfbDisplay> display_;
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

std::string dmidecode(const std::string& dump, const std::string& keyword) {
  std::string out = t::run({"dmidecode", "--from-dump", dump, "-s", keyword}).out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

using Rows = std::vector<std::vector<std::string>>;
struct Lists {
  unsigned long change = 0;
  std::map<int, Rows> rows;
};

Lists parse_lists(const std::string& text) {
  Lists out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("change ", 0) == 0) {
      out.change = std::stoul(line.substr(7));
    } else if (line.rfind("list ", 0) == 0) {
      out.rows[std::stoi(line.substr(5))];
    } else {
      std::vector<std::string> cells;
      std::istringstream fields(line);
      for (std::string f; std::getline(fields, f, '\t');) cells.push_back(f);
      if (line.back() == '\t') cells.emplace_back();
      if (cells.size() >= 2) out.rows[std::stoi(cells[0])].push_back({cells.begin() + 2, cells.end()});
    }
  }
  return out;
}

// One run of the program; ended by the test or, at the latest, by its destructor.
class Probelet {
 public:
  Probelet(const std::string& dump, const std::string& version = "") {
    fs::create_directories(dir_ / "prefix");
    std::vector<std::string> env = {"SMBQ32_DUMP=" + dump, "LUMATAP_DUMP_LISTVIEWS=" + (dir_ / "lists").string(),
                                    "LUMATAP_PREFIX=" + (dir_ / "prefix").string()};
    if (!version.empty()) env.push_back("SMBQ32_VERSION=" + version);
    process_ = t::start({PROBELET_EXE}, {.env = env, .log = dir_ / "out"});
  }

  // The lists once at least one change after `after` has come and they have
  // then held still for 400 ms (each change rewrites the dump).
  Lists lists_after(unsigned long after) {
    Lists last;
    auto stable_since = std::chrono::steady_clock::now();
    std::string previous;
    EXPECT_TRUE(t::wait_until("the lists to settle after change " + std::to_string(after), 20s, [&] {
      std::string text = t::read_file(dir_ / "lists");
      if (text != previous) {
        previous = text;
        stable_since = std::chrono::steady_clock::now();
      }
      last = parse_lists(text);
      return last.change > after && std::chrono::steady_clock::now() - stable_since > 400ms;
    }));
    return last;
  }

  std::optional<int> exit_code() { return process_.exit_code(); }
  std::optional<int> wait_exit(std::chrono::milliseconds limit) {
    EXPECT_TRUE(process_.ends(limit));
    return process_.exit_code();
  }

  // The X window of a top-level window with exactly this title, owned by the program.
  std::string window(const std::string& title) {
    std::string w;
    EXPECT_TRUE(t::wait_until("the window \"" + title + "\"", 5s, [&] {
      std::vector<std::string> found = t::find_windows({.caption = "^" + title + "$", .pid = process_.pid()});
      w = found.empty() ? "" : found.front();
      return !w.empty();
    }));
    return w;
  }

 private:
  t::TempDir dir_{"probelet"};
  t::Process process_;
};

void focus_and_key(const std::string& window, const std::string& key) {
  t::focus(window);
  t::press_keys({key});
}

using t::Geometry;
using t::geometry;

// Dialog units of template 102 to a screen point of its client area, which
// lies below the caption bar at the bottom of the window.
std::pair<int, int> client_point(const Geometry& g, int du_x, int du_y) {
  const int client_height = (223 * 13 + 4) / 8;
  return {g.x + du_x * 6 / 4, g.y + (g.height - client_height) + du_y * 13 / 8};
}

std::string dump_file(const char* name) { return std::string(SMBQ32_TESTDATA) + "/" + name; }

Lists expected_lists(const std::string& dump, const std::string& version, const std::string& ketrel) {
  Lists e;
  e.rows[1001] = {{"Base board product name", dmidecode(dump, "baseboard-product-name").substr(0, 127)},
                  {"Serial number", dmidecode(dump, "system-serial-number").substr(0, 127)}};
  e.rows[1002] = {{"Vendor", dmidecode(dump, "bios-vendor")},
                  {"Version", dmidecode(dump, "bios-version")},
                  {"Release date", dmidecode(dump, "bios-release-date")}};
  e.rows[1003] = {{"DMI DLL Version", version}, {"Is it a Ketrel?", ketrel}};
  return e;
}

TEST(Probelet, StartFillsTheListsAndRefreshNeverAddsRows) {
  const std::string dump = dump_file("v2-ketrel.bin");
  Probelet p(dump);
  Lists expected = expected_lists(dump, "1.10", "Yes");
  Lists now = p.lists_after(0);
  EXPECT_EQ(now.rows, expected.rows) << "at start";

  std::string w = p.window("Probelet");
  ASSERT_FALSE(w.empty());
  // Enter (the focus is on Refresh, the default button), a click on Refresh, Enter again.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("refresh " + std::to_string(i + 1));
    if (i == 1) {
      auto [x, y] = client_point(geometry(w), 73 + 25, 202 + 7);
      t::click_at(x, y);
    } else {
      focus_and_key(w, "Return");
    }
    Lists after = p.lists_after(now.change);
    EXPECT_EQ(after.rows, expected.rows);
    now = after;
  }
  ASSERT_NE(display, nullptr);
  display->screenshot(lumatap::test::artifacts_dir() + "/probelet.png");

  focus_and_key(w, "Escape");
  EXPECT_EQ(p.wait_exit(5s), 0) << "Escape ends the program";
}

TEST(Probelet, VersionAndMakerRowsFollowTheLibrary) {
  struct Case {
    const char* dump;
    const char* version_env;
    const char* shown;
    const char* ketrel;
  };
  const Case cases[] = {
      {"v2-ketrel.bin", "1.0", "1.0", "Yes"},
      {"v2-ketrel.bin", "1.10", "1.10", "Yes"},
      {"v3-other.bin", "", "1.10", "No"},
      {"legacy.bin", "2.3", "2.3", "No"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dump) + " " + c.version_env);
    Probelet p(dump_file(c.dump), c.version_env);
    Lists lists = p.lists_after(0);
    EXPECT_EQ(lists.rows, expected_lists(dump_file(c.dump), c.shown, c.ketrel).rows);
  }
}

TEST(Probelet, LongestTextsAreSetWhole) {
  const std::string dump = dump_file("v3-limits.bin");
  Probelet p(dump);
  Lists lists = p.lists_after(0);
  ASSERT_EQ(lists.rows[1001].size(), 2u);
  EXPECT_EQ(lists.rows[1001][1][1], std::string(127, 'S'));
  // 128 characters in the table: the 128-byte buffer holds 127 and the zero.
  EXPECT_EQ(lists.rows[1001][0][1], std::string(127, 'P'));
}

TEST(Probelet, AboutIsTheLastSystemMenuItemAndOpensTheAboutBox) {
  Probelet p(dump_file("v2-ketrel.bin"));
  p.lists_after(0);
  std::string w = p.window("Probelet");
  ASSERT_FALSE(w.empty());
  // Alt+Space opens the system menu; Up from the top wraps to the last item.
  const size_t shown = t::find_windows({.caption = ".*"}).size();
  focus_and_key(w, "alt+space");
  ASSERT_TRUE(t::wait_until("the system menu shown", 10s, [&] { return t::find_windows({.caption = ".*"}).size() > shown; }));
  display->screenshot(lumatap::test::artifacts_dir() + "/probelet-system-menu.png");
  t::press_keys({"Up"});
  t::press_keys({"Return"});
  std::string about = p.window("About Probelet");
  ASSERT_FALSE(about.empty()) << "the About box did not open";
  display->screenshot(lumatap::test::artifacts_dir() + "/probelet-about.png");
  {
    Geometry g = geometry(about);
    const int client_height = (55 * 13 + 4) / 8;
    int x = g.x + (178 + 16) * 6 / 4, y = g.y + (g.height - client_height) + (7 + 7) * 13 / 8;
    t::click_at(x, y);  // its OK button
  }
  EXPECT_TRUE(t::wait_until("OK to close the About box", 10s, [&] { return !t::viewable(about); }));
  EXPECT_EQ(p.exit_code(), std::nullopt) << "closing the About box keeps the program";
  display->screenshot(lumatap::test::artifacts_dir() + "/probelet-after-about.png");

  // The Close button ends the program too.
  auto [x, y] = client_point(geometry(w), 128 + 25, 202 + 7);
  t::click_at(x, y);
  EXPECT_EQ(p.wait_exit(5s), 0);
}

}  // namespace
