#include "x_input.h"

#include "process.h"
#include "wait.h"
#include "x_windows.h"

namespace lumatap::test {

void click_at(int x, int y, int count) {
  run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "--repeat",
       std::to_string(count), "--delay", "60", "1"});
}

::testing::AssertionResult press_keys(const std::vector<std::string>& keys, int delay_ms) {
  std::vector<std::string> argv = {"xdotool", "key", "--clearmodifiers", "--delay", std::to_string(delay_ms)};
  argv.insert(argv.end(), keys.begin(), keys.end());
  Output o = run(argv);
  if (o.exit_code == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "xdotool key exited with " << o.exit_code << ": " << o.err;
}

void type_text(const std::string& text, int delay_ms) {
  run({"xdotool", "type", "--delay", std::to_string(delay_ms), "--", text});
}

bool focus(const std::string& window) { // Bounded: --sync alone waits for ever for a window that cannot take the focus.
  return run({"timeout", "10", "xdotool", "windowfocus", "--sync", window}).exit_code == 0; }



::testing::AssertionResult answer_top_window(const std::string& text, const std::string& key) {
  // Listed bottom to top, as the server stacks them.
  std::string dialog;
  for (const std::string& w : find_windows({.caption = ".*"}))
    if (geometry(w).width > 100) dialog = w;
  if (dialog.empty()) return ::testing::AssertionFailure() << "no window on the screen to answer";
  return answer_window(dialog, text, key);
}

::testing::AssertionResult answer_window(const std::string& window, const std::string& text,
                                         const std::string& key) {
  auto gone = [&] { return !viewable(window); };
  bool focused = false;
  for (int i = 0; i < 5 && !gone(); ++i) {
    if (!focus(window)) continue;
    if (!focused && !text.empty()) type_text(text);
    focused = true;
    press_keys({key});
    if (wait_until("the window gone", std::chrono::seconds(3), gone)) break;
  }
  if (gone()) return ::testing::AssertionSuccess();
  if (!focused) return ::testing::AssertionFailure() << "the window " << window << " took no focus";
  return ::testing::AssertionFailure() << "the window " << window << " stayed after five presses of " << key;
}

}  // namespace lumatap::test
