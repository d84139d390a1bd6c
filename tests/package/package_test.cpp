// The Debian package, as root: built with cpack, unpacked into a throw-away
// root with its maintainer script run against it (DPKG_ROOT), then a new
// user's login and first start, and the package's removal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "login_session.h"
#include "wait.h"
#include "x_windows.h"

namespace lumatap::test {
namespace {

using namespace std::chrono_literals;

class Package : public LoginSession {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "building and installing the package needs root";
    LoginSession::SetUp();
  }
  // The programs of the processes whose program lies below folder.
  static std::vector<std::string> running_from(const fs::path& folder) {
    std::vector<std::string> out;
    for (int pid : processes_running_from(folder)) out.push_back(program_file(pid).string());
    return out;
  }
};

TEST_F(Package, InstallsStartsForANewUserAndLeavesNothingRunningWhenRemoved) {
  int status = -1;
  fs::path debs = dir_ / "deb";
  std::string out = run({"cpack", "-G", "DEB", "-B", debs.string()}, &status, {.cwd = build_});
  ASSERT_EQ(status, 0) << out;
  fs::path deb = debs / "lumatap_1.0.0_amd64.deb";
  ASSERT_TRUE(fs::exists(deb)) << out;

  std::string listing = run({"dpkg-deb", "-c", deb.string()});
  for (const char* path : {"./usr/bin/brisklet ->", "./usr/bin/lumatap-keyd ->", "./usr/bin/lumatap-uninstall ->",
                           "./usr/lib/lumatap/bin/brisklet.exe", "./usr/lib/lumatap/bin/webext/",
                           "./usr/lib/lumatap/tools/setup-prefix", "./usr/share/applications/lumatap-brisklet.desktop",
                           "./usr/share/icons/hicolor/48x48/apps/lumatap-brisklet.png",
                           "./etc/xdg/autostart/lumatap-keyd.desktop"})
    EXPECT_NE(listing.find(path), std::string::npos) << path;

  // The throw-away root stands in for the system, its run/user for the runtime folders.
  fs::path root = dir_ / "root", control = dir_ / "control";
  out = run({"dpkg", "-x", deb.string(), root.string()}, &status);
  ASSERT_EQ(status, 0) << out;
  out = run({"dpkg-deb", "-e", deb.string(), control.string()}, &status);
  ASSERT_EQ(status, 0) << out;
  for (const fs::path& entry : {root / "usr/share/applications/lumatap-brisklet.desktop",
                                root / "etc/xdg/autostart/lumatap-keyd.desktop"}) {
    out = run({"desktop-file-validate", entry.string()}, &status);
    EXPECT_EQ(status, 0) << entry << "\n" << out;
    EXPECT_EQ(out, "") << entry;
  }
  runtime_ = root / ("run/user/" + std::to_string(::getuid()));
  fs::create_directories(runtime_);
  ::chmod(runtime_.c_str(), 0700);
  ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  ::setenv("PATH", ((root / "usr/bin").string() + ":" + std::getenv("PATH")).c_str(), 1);

  // Login: the system's autostart entry sets the new user up and starts the key service.
  XvfbDisplay display;
  auto service = log_in(display, {home_ / ".config/autostart", root / "etc/xdg/autostart"});
  ASSERT_EQ(service.size(), 1u);
  // The first login runs the whole setup before the service starts, which on a busy machine can
  // take most of a minute.
  ASSERT_TRUE(wait_until("the key service after the first login", 90s,
                         [&] { return fs::exists(keyd_socket(display)) && key_taken(display, "XF86Mail"); }));
  EXPECT_TRUE(fs::exists(home_ / ".local/share/lumatap/system.reg"));
  // The package's entries are the system's: the user gets none of their own.
  EXPECT_FALSE(fs::exists(home_ / ".local/share/applications/lumatap-brisklet.desktop"));
  EXPECT_FALSE(fs::exists(home_ / ".config/autostart/lumatap-keyd.desktop"));
  mark_button(203);
  press_key(display, "XF86Mail");
  EXPECT_TRUE(wait_until("the key's target started", 10s, [&] { return marks().size() == 1; }));

  // Brisklet from the command line, as its menu entry starts it.
  int brisklet = start(display, {"brisklet"});
  EXPECT_TRUE(wait_until("Brisklet's window", 30s, [&] {
    return !find_windows({.caption = "Ketrel Lumatap Button Settings"}).empty();
  }));
  display.screenshot(artifacts_dir() + "/package-first-start.png");

  // Removal: the maintainer script before the files go, as dpkg runs it.
  out = run({(control / "prerm").string(), "remove"}, &status, {.env = {"DPKG_ROOT=" + root.string()}});
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(wait_until("the key service and Brisklet ended by prerm", 10s,
                         [&] { return !alive(service[0]) && !alive(brisklet); }));
  fs::remove_all(root / "usr");
  fs::remove_all(root / "etc");
  EXPECT_EQ(running_from(root), std::vector<std::string>{});
  EXPECT_EQ(running_from(home_), std::vector<std::string>{});
  EXPECT_FALSE(key_taken(display, "XF86Mail"));
}

}  // namespace
}  // namespace lumatap::test
