// Real input on the private display, through XTest as xdotool sends it: what
// a user does by hand reaches the program the way a keyboard or mouse would.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumatap::test {

// Moves the pointer to a point of the screen and clicks the left button
// `count` times (2: a double-click).
void click_at(int x, int y, int count = 1);
// Key names as xdotool takes them: "Return", "ctrl+c", "alt+F4"; delay_ms
// between them. Fails when xdotool could not send them.
::testing::AssertionResult press_keys(const std::vector<std::string>& keys, int delay_ms = 12);
// Types text with a pause between keys, as a quick typist would.
void type_text(const std::string& text, int delay_ms = 15);
// Gives the window the keyboard focus and waits until the server reports it;
// false when the window cannot take it.
bool focus(const std::string& window);

// Answers a dialog that has just been mapped: the topmost window on the
// screen (a new window goes on top; there is no window manager to say
// otherwise) gets the keyboard focus, as a window manager would give it,
// then text (if any) is typed and key pressed, again while the dialog stays:
// a file chooser ignores Return until it has looked up the typed folder,
// and nothing outside shows when it has.
::testing::AssertionResult answer_top_window(const std::string& text, const std::string& key);
// The same for a window already known. Without a window manager a window's
// own request for the focus can lose to an older focus change, so the focus
// is given here and given again before each repeated key.
::testing::AssertionResult answer_window(const std::string& window, const std::string& text,
                                         const std::string& key);

}  // namespace lumatap::test
