// Which way the service catches the keys, and the shortcuts it asks for.
#include "keyd/key_path.h"

#include <gtest/gtest.h>

#include "keyd/key_catcher.h"

namespace lumatap::buttons::keyd {
namespace {

TEST(KeyPath, TheSessionDecidesTheWay) {
  struct Case {
    bool wayland;
    const char* display;
    bool portal;
    KeyPath path;
    const char* why;
  } cases[] = {
      {true, "", true, KeyPath::Portal, "Wayland session whose desktop offers the global-shortcuts portal"},
      // XWayland's display sees no other program's keys.
      {true, ":0", false, KeyPath::None,
       "this Wayland session's desktop offers no global-shortcuts portal (gone)"},
      {false, ":0", true, KeyPath::Portal, "X11 session whose desktop offers the global-shortcuts portal"},
      {false, ":0", false, KeyPath::X11, "X11 session without the global-shortcuts portal (gone)"},
      {false, "", false, KeyPath::None, "there is no display and no global-shortcuts portal (gone)"},
  };
  for (const Case& c : cases) {
    SessionFacts f;
    f.wayland = c.wayland;
    f.x_display = c.display;
    f.portal = c.portal;
    f.no_portal = c.portal ? "" : "gone";
    PathChoice choice = choose_key_path(f);
    EXPECT_EQ(choice.path, c.path) << c.why;
    EXPECT_EQ(choice.why, c.why);
  }
}

TEST(KeyPath, EachKeyOfAButtonIsAShortcutWithTheButtonsTitle) {
  std::vector<KeyBinding> table = {{"XF86Messenger", 205}, {"XF86Community", 205}, {"XF86Mail", 203}};
  auto shortcuts = button_shortcuts(table, [](int id) { return id == 205 ? std::string("People") : ""; });
  ASSERT_EQ(shortcuts.size(), 11u);  // ten buttons, one with two keys
  struct Case {
    const char* name;
    int id;
    const char* description;
    const char* trigger;
  } cases[] = {{"mail", 203, "mail", "XF86Mail"},
               {"people", 205, "People", "XF86Messenger"},
               {"people-2", 205, "People", "XF86Community"},
               {"launch", 201, "launch", ""}};  // no key in the table: the desktop picks one
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto it =
        std::find_if(shortcuts.begin(), shortcuts.end(), [&](const Shortcut& s) { return s.name == c.name; });
    ASSERT_NE(it, shortcuts.end());
    EXPECT_EQ(it->id, c.id);
    EXPECT_EQ(it->description, c.description);
    EXPECT_EQ(it->trigger, c.trigger);
  }
}

}  // namespace
}  // namespace lumatap::buttons::keyd
