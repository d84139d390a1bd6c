// A new login: the setup's autostart entry, run as a session manager runs it,
// gives working keys without Brisklet; one key service per display, each
// serving its own and ending with it; the remove command frees the keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "autostart.h"
#include "login_session.h"
#include "wait.h"
#include "x_windows.h"

namespace lumatap::test {
namespace {

using namespace std::chrono_literals;

class NewLogin : public LoginSession {
 protected:
  void SetUp() override {
    LoginSession::SetUp();
    if (HasFatalFailure()) return;
    int status = -1;
    std::string out = run({(source_ / "tools/setup-prefix").string()}, &status,
                          {.env = {"LUMATAP_BUILD_DIR=" + build_.string()}});
    ASSERT_EQ(status, 0) << out;
    mark_button(203);
  }
  // Waits for the display's key service. It grabs the keys once it knows the
  // session has no shortcut portal, and asking one that is being started on
  // a busy machine may take the question's whole bound of 10 s.
  ::testing::AssertionResult service_up(const XvfbDisplay& display) {
    return wait_until("the key service of " + display.name(), 30s,
                      [&] { return fs::exists(keyd_socket(display)) && key_taken(display, "XF86Mail"); });
  }
  std::size_t marks_of(const XvfbDisplay& display) {
    auto m = marks();
    return static_cast<std::size_t>(std::count(m.begin(), m.end(), display.name()));
  }
};

TEST_F(NewLogin, TheSetupsEntriesAreValid) {
  const fs::path entries[] = {home_ / ".local/share/applications/lumatap-brisklet.desktop",
                              home_ / ".config/autostart/lumatap-keyd.desktop"};
  for (const fs::path& entry : entries) {
    SCOPED_TRACE(entry.string());
    ASSERT_TRUE(fs::exists(entry));
    int status = -1;
    std::string out = run({"desktop-file-validate", entry.string()}, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "");  // no warnings either
  }
  // Named in the session's language by the menu: the caption's translations.
  std::ifstream in(entries[0]);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* name : {"Name=Ketrel Lumatap Button Settings\n", "Name[de]=Ketrel Lumatap-Tasteneinstellungen\n",
                           "Name[ja]=Ketrel Lumatap ボタンの設定\n"})
    EXPECT_NE(text.find(name), std::string::npos) << name;
  for (const char* size : {"16x16", "32x32", "48x48", "256x256"})
    EXPECT_TRUE(fs::exists(home_ / ".local/share/icons/hicolor" / size / "apps/lumatap-brisklet.png")) << size;
}

TEST_F(NewLogin, AKeyPressStartsTheButtonsTargetWithoutBrisklet) {
  XvfbDisplay display;
  ASSERT_EQ(log_in(display).size(), 1u) << "the key service is the one autostart entry";
  ASSERT_TRUE(service_up(display)) << "the key service of " << display.name() << " did not start";
  press_key(display, "XF86Mail");
  EXPECT_TRUE(wait_until("the button's target started", 10s, [&] { return marks_of(display) == 1; }));
}

TEST_F(NewLogin, EachDisplayHasAServiceOfItsOwnThatEndsWithIt) {
  auto first = std::make_unique<XvfbDisplay>();
  XvfbDisplay second;
  auto first_service = log_in(*first);
  auto second_service = log_in(second);
  ASSERT_EQ(first_service.size(), 1u);
  ASSERT_EQ(second_service.size(), 1u);
  ASSERT_TRUE(service_up(*first));
  ASSERT_TRUE(service_up(second));

  // A key on each display starts the target in that display's session.
  press_key(second, "XF86Mail");
  ASSERT_TRUE(wait_until("a mark from the second display", 10s, [&] { return marks_of(second) == 1; }));
  press_key(*first, "XF86Mail");
  ASSERT_TRUE(wait_until("a mark from the first display", 10s, [&] { return marks_of(*first) == 1; }));
  EXPECT_EQ(marks_of(second), 1u);
  // So does the press tool, through the service of its own display.
  int status = -1;
  std::string press = (home_ / ".local/share/lumatap/drive_c/Program Files/Ketrel/Lumatap Button Support/press").string();
  std::string out = run({press, "203"}, &status, {.env = {"DISPLAY=" + second.name()}});
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(wait_until("the press tool's mark", 10s, [&] { return marks_of(second) == 2; })) << out;
  EXPECT_EQ(marks_of(*first), 1u);

  // The first display goes: its service ends, the other serves on.
  std::string first_socket = keyd_socket(*first);
  first.reset();
  EXPECT_TRUE(ends(first_service[0], 10s)) << "the service outlived its display";
  EXPECT_FALSE(fs::exists(first_socket));
  EXPECT_TRUE(alive(second_service[0]));
  press_key(second, "XF86Mail");
  EXPECT_TRUE(wait_until("a mark after the first display went", 10s, [&] { return marks_of(second) == 3; }));
}

TEST_F(NewLogin, RemovingItStopsTheServiceAndFreesTheKeys) {
  XvfbDisplay display;
  auto service = log_in(display);
  ASSERT_EQ(service.size(), 1u);
  ASSERT_TRUE(service_up(display));
  // Brisklet from its menu entry, as the desktop's launcher starts it.
  int brisklet = start(display, entry_exec(home_ / ".local/share/applications/lumatap-brisklet.desktop"));
  ASSERT_TRUE(wait_until("Brisklet's window from its menu entry", 30s, [&] {
    return !find_windows({.caption = "Ketrel Lumatap Button Settings"}).empty();
  }));

  int status = -1;
  std::string out = run({(source_ / "tools/uninstall").string()}, &status);
  ASSERT_EQ(status, 0) << out;
  std::string tag = "x" + display.name().substr(1);
  for (std::string said : {"stopped the key service of display " + tag, std::string("stopped brisklet.exe"),
                           "removed " + (home_ / ".local/share/applications/lumatap-brisklet.desktop").string(),
                           "removed " + (home_ / ".config/autostart/lumatap-keyd.desktop").string(),
                           "removed " + (home_ / ".local/share/icons/hicolor/48x48/apps/lumatap-brisklet.png").string(),
                           "removed the installation " + (home_ / ".local/share/lumatap").string()})
    EXPECT_NE(out.find(said), std::string::npos) << "missing: " << said << "\n" << out;
  EXPECT_FALSE(alive(service[0])) << out;
  EXPECT_TRUE(ends(brisklet, 5s)) << out;
  EXPECT_FALSE(fs::exists(home_ / ".local/share/lumatap"));
  EXPECT_FALSE(fs::exists(home_ / ".config/autostart/lumatap-keyd.desktop"));
  // The key reaches other programs again, and starts nothing of ours.
  EXPECT_FALSE(key_taken(display, "XF86Mail"));
  press_key(display, "XF86Mail");
  EXPECT_TRUE(marks().empty());
  // A new session finds nothing to start.
  EXPECT_TRUE(log_in(display).empty());

  std::string again = run({(source_ / "tools/uninstall").string()}, &status);
  EXPECT_EQ(status, 0) << again;
  EXPECT_NE(again.find("nothing"), std::string::npos) << again;
}

}  // namespace
}  // namespace lumatap::test
