#include "x_input.h"

#include "process.h"

namespace lumatap::test {

void click_at(int x, int y, int count) {
  run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "--repeat",
       std::to_string(count), "--delay", "60", "1"});
}

void press_keys(const std::vector<std::string>& keys, int delay_ms) {
  std::vector<std::string> argv = {"xdotool", "key", "--clearmodifiers", "--delay", std::to_string(delay_ms)};
  argv.insert(argv.end(), keys.begin(), keys.end());
  run(argv);
}

void type_text(const std::string& text, int delay_ms) {
  run({"xdotool", "type", "--delay", std::to_string(delay_ms), "--", text});
}

bool focus(const std::string& window) { // Bounded: --sync alone waits for ever for a window that cannot take the focus.
  return run({"timeout", "10", "xdotool", "windowfocus", "--sync", window}).exit_code == 0; }

}  // namespace lumatap::test
