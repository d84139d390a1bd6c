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
// between them.
void press_keys(const std::vector<std::string>& keys, int delay_ms = 12);
// Types text with a pause between keys, as a quick typist would.
void type_text(const std::string& text, int delay_ms = 15);
// Gives the window the keyboard focus and waits until the server reports it;
// false when the window cannot take it.
bool focus(const std::string& window);

// The windows on the screen now, for answer_new_window.
std::vector<std::string> shown_windows();
// Answers a dialog that opens after `before` was taken: waits for a new
// window on the screen, gives it the keyboard focus (there is no window
// manager to do it), types text (if any) and presses key, again while the
// dialog stays: a file chooser ignores Return until it has looked up the
// typed folder, and nothing outside shows when it has.
::testing::AssertionResult answer_new_window(const std::vector<std::string>& before, const std::string& text,
                                             const std::string& key);

}  // namespace lumatap::test
