// Which key is which button: HKLM\...\Buttons\Keys holds one value per key,
// named by its keysym ("XF86Mail") with the button id as text or number.
#pragma once
#include <string>
#include <vector>

namespace lumatap::buttons::keyd {

struct KeyBinding {
  std::string keysym;
  int id = 0;
};

// The table of a fresh machine.
const std::vector<KeyBinding>& default_key_table();
// The registry's table; the default when the key is missing. Values that
// name no button are left out.
std::vector<KeyBinding> read_key_table();

}  // namespace lumatap::buttons::keyd
