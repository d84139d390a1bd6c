// The keyboard as a user has it: Tab, Shift+Tab, Enter, Escape and the Ctrl
// keys sent through the display into the window; the pages are only read.
#include <gtest/gtest.h>

#include <vector>

#include "journey.h"
#include "wait.h"

namespace lumatap::e2e {
namespace {

using namespace std::chrono_literals;

// The panel key whose link (or key image) has the focus, "" when the panel has none.
const char kFocusedKey[] =
    "(function (d) { var e = d.activeElement; return d.hasFocus() && e && e.id ? e.id.replace(/Anchor$/, '') "
    ": ''; })(top.buttonPanel.document)";
const char kFocusedElement[] =
    "(function (d) { return d.hasFocus() && d.activeElement ? d.activeElement.id : ''; "
    "})(top.buttonPanel.document)";
const char kFocusedInPage[] =
    "document.hasFocus() && document.activeElement ? document.activeElement.id : ''";

class Keyboard : public Journey {
 protected:
  // Tab (or Shift+Tab) until the panel's focus moves to another key; that key.
  std::string TabToNextKey(const char* tab) {
    std::string from = Lower(kFocusedKey);
    // A key's image may take the focus after its link (the F1 and F2 keys).
    for (int stop = 0; stop < 2; ++stop) {
      std::string element = Lower(kFocusedElement);
      Keys(tab);
      if (!WaitForChange(kFocusedElement, element)) return "";
      if (Lower(kFocusedKey) != from) break;
    }
    return Lower(kFocusedKey);
  }
  bool WaitForChange(const std::string& expression, const std::string& from) {
    ::testing::AssertionResult changed = lumatap::test::wait_until(
        expression + " other than \"" + from + "\"", 10s, [&] { return Lower(expression) != from; });
    if (!changed) ADD_FAILURE() << changed.message();
    return changed;
  }
  void OpenTypedAddressPage() {
    Start();
    ClickPanelKey("search");
    ASSERT_TRUE(WaitFor(kSelected, "search"));
    ClickElement("document.getElementById('btnWeb')");
    ASSERT_TRUE(WaitForPage("ChooseNewSite.htm"));
    ClickElement("document.getElementById('btnWeb')");  // "Type in a web address."
    ClickElement("document.getElementById('btnNext')");
    ASSERT_TRUE(WaitForPage("TypeWebAddr.htm"));
    ASSERT_TRUE(WaitFor(kFocusedInPage, "txtPathBox"));
  }
};

TEST_F(Keyboard, TabReachesEveryKeyOfThePanelAndEnterSelectsIt) {
  struct Case {
    const char* type;
    std::vector<const char*> keys;  // tab order, the initial key first
  } cases[] = {
      {"desktop", {"rocket", "mail", "people", "q", "launch", "search", "lightbulb", "fav", "print"}},
      {"desktopsmb", {"launch", "search", "lightbulb", "fav"}},
      {"portable4", {"q", "lightbulb", "launch", "search", "fav", "mail"}},
      {"portable6", {"rocket", "f2", "launch", "mail", "q", "search", "lightbulb", "fav"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetMachineType(c.type);
    Start();
    // A click on the initial key, as the driver's switch to the lower frame took the focus there.
    ClickPanelKey(c.keys[0]);
    ASSERT_TRUE(WaitFor(kFocusedKey, c.keys[0]));
    for (size_t i = 1; i < c.keys.size(); ++i) {
      ASSERT_EQ(TabToNextKey("Tab"), c.keys[i]);
      Keys("Return");
      EXPECT_TRUE(WaitFor(kSelected, c.keys[i]));
    }
    EXPECT_EQ(TabToNextKey("shift+Tab"), c.keys[c.keys.size() - 2]);
    Keys("Return");
    EXPECT_TRUE(WaitFor(kSelected, c.keys[c.keys.size() - 2]));
    Screenshot(std::string("keyboard-panel-") + c.type);
    Stop();
  }
}

TEST_F(Keyboard, TabBetweenTheBoxesAndEnterOnNextStoresTheAddress) {
  OpenTypedAddressPage();
  TypeKeys("http://www.example.org");  // over the selected prefix
  Keys("Tab");
  ASSERT_TRUE(WaitFor(kFocusedInPage, "txtNameBox"));
  TypeKeys("Example");
  Keys("shift+Tab");
  ASSERT_TRUE(WaitFor(kFocusedInPage, "txtPathBox"));
  Keys("Tab Tab Tab");
  ASSERT_TRUE(WaitFor(kFocusedInPage, "btnNext"));
  EXPECT_EQ(Lower(Value("txtPathBox")), "http://www.example.org");
  EXPECT_EQ(Lower(Value("txtNameBox")), "Example");
  Screenshot("keyboard-typed-address");
  Keys("Return");
  ASSERT_TRUE(WaitForPage("ConfigAgain.htm"));
  EXPECT_EQ(UserValue(204, "Title"), "Example");
  EXPECT_EQ(UserValue(204, "Path"), "http://www.example.org");
}

// Escape is the dialog's Cancel, from a page's box as from the panel.
TEST_F(Keyboard, EscapeEndsTheProgramWithNothingStored) {
  OpenTypedAddressPage();
  TypeKeys("example.org");
  ASSERT_TRUE(WaitFor(Value("txtPathBox"), "example.org"));
  Keys("Escape");
  EXPECT_TRUE(BriskletEnds(15s));
  EXPECT_EQ(UserValue(204, "Path"), "");
}

// Copy, cut and paste work in a box; every other Ctrl key is swallowed and
// the key after any Ctrl key arrives.
TEST_F(Keyboard, CopyCutAndPasteInABoxAndNoKeyIsLostAfterCtrl) {
  OpenTypedAddressPage();
  TypeKeys("x");
  Keys("Control_L");
  TypeKeys("yz");
  ASSERT_TRUE(WaitFor(Value("txtPathBox"), "xyz"));
  Keys("ctrl+n ctrl+f ctrl+p");
  TypeKeys("w");
  ASSERT_TRUE(WaitFor(Value("txtPathBox"), "xyzw"));

  Keys("shift+Home ctrl+c End");
  Keys("ctrl+v");
  ASSERT_TRUE(WaitFor(Value("txtPathBox"), "xyzwxyzw"));
  Keys("shift+Left shift+Left ctrl+x");
  ASSERT_TRUE(WaitFor(Value("txtPathBox"), "xyzwxy"));
  Keys("Tab");
  ASSERT_TRUE(WaitFor(kFocusedInPage, "txtNameBox"));
  Keys("ctrl+v");
  TypeKeys("!");
  ASSERT_TRUE(WaitFor(Value("txtNameBox"), "zw!"));
  EXPECT_TRUE(WaitFor(Disabled("btnNext"), "false"));
}

// The wizard's Next and Back answer to Alt and the letter the user's language
// underlines in them, wherever that letter sits in the word.
TEST_F(Keyboard, AltAndTheUnderlinedLetterPressNextAndBackInTheUsersLanguage) {
  struct Case {
    const char* lang;
    const char* next;
    const char* back;
  } cases[] = {
      {"it_IT.UTF-8", "alt+s", "alt+i"},
      {"fi_FI.UTF-8", "alt+s", "alt+t"},
      {"nl_NL.UTF-8", "alt+v", "alt+o"},  // V is Next's: Back takes the o of Vorige
      {"de_DE.UTF-8", "alt+v", "alt+z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    Env("LANG", c.lang);
    Start();
    ClickPanelKey("search");
    ASSERT_TRUE(WaitFor(kSelected, "search"));
    ClickElement("document.getElementById('btnWeb')");
    ASSERT_TRUE(WaitForPage("ChooseNewSite.htm"));
    ClickElement("document.getElementById('btnWeb')");  // "Type in a web address."
    Keys(c.next);
    ASSERT_TRUE(WaitForPage("TypeWebAddr.htm"));
    Keys(c.back);
    EXPECT_TRUE(WaitForPage("ChooseNewSite.htm"));
    Stop();
  }
}

}  // namespace
}  // namespace lumatap::e2e
