// The dialog's Ctrl filter over sequences of key messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CtrlKeyFilter.h"

namespace {

struct Key {
  UINT message;
  WPARAM key;
  bool consumed;
};

constexpr UINT kDown = WM_KEYDOWN;
constexpr UINT kUp = WM_KEYUP;
constexpr UINT kSysDown = 0x0104;  // WM_SYSKEYDOWN
constexpr UINT kChar = 0x0102;     // WM_CHAR

TEST(CtrlKeyFilter, SequencesOfKeyMessages) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      {"plain keys pass",
       {{kDown, 'A', false}, {kUp, 'A', false}, {kDown, VK_F5, false}, {kDown, VK_BACK, false}}},
      {"copy, paste and cut pass with Ctrl",
       {{kDown, VK_CONTROL, false},
        {kDown, 'C', false},
        {kDown, 'V', false},
        {kDown, 'X', false},
        {kUp, VK_CONTROL, false}}},
      {"every other Ctrl combination is consumed",
       {{kDown, VK_CONTROL, false},
        {kDown, 'A', true},
        {kDown, 'N', true},
        {kDown, 'P', true},
        {kDown, 'F', true},
        {kDown, 'O', true},
        {kDown, VK_F5, true},
        {kUp, VK_CONTROL, false}}},
      {"only key-downs are filtered",
       {{kDown, VK_CONTROL, false},
        {kUp, 'A', false},
        {kChar, 'a', false},
        {kSysDown, 'A', false},
        {kUp, VK_CONTROL, false}}},
      {"Ctrl up clears the flag",
       {{kDown, VK_CONTROL, false}, {kDown, 'A', true}, {kUp, VK_CONTROL, false}, {kDown, 'A', false}}},
      {"a repeated Ctrl down keeps it set",
       {{kDown, VK_CONTROL, false},
        {kDown, VK_CONTROL, false},
        {kDown, 'Z', true},
        {kUp, VK_CONTROL, false}}},
      // Ctrl released while another program had the focus: no key-up came.
      {"the flag stays until a Ctrl key-up arrives",
       {{kDown, VK_CONTROL, false},
        {kDown, 'A', true},
        {kDown, 'B', true},
        {kDown, 'c', true},
        {kDown, 'C', false},
        {kUp, VK_SHIFT, false},
        {kDown, 'Q', true},
        {kUp, VK_CONTROL, false},
        {kDown, 'Q', false}}},
      {"Alt combinations are system keys",
       {{kSysDown, VK_MENU, false},
        {kSysDown, 'F', false},
        {kSysDown, VK_CONTROL, false},
        {kDown, 'F', false}}},
  };
  for (const Case& c : cases) {
    brisklet::CtrlKeyFilter filter;
    for (size_t i = 0; i < c.keys.size(); ++i) {
      MSG msg{};
      msg.message = c.keys[i].message;
      msg.wParam = c.keys[i].key;
      EXPECT_EQ(filter.Consumes(msg), c.keys[i].consumed) << c.what << ", message " << i;
    }
  }
}

}  // namespace
