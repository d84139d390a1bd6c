#include "keyd/key_table.h"

#include <cstring>
#include <optional>

#include "buttons.h"
#include "registry/registry.h"

namespace lumatap::buttons::keyd {

const std::vector<KeyBinding>& default_key_table() {
  static const std::vector<KeyBinding> table = {
      {"XF86WWW", 201},       {"XF86Favorites", 202}, {"XF86Mail", 203},    {"XF86Search", 204},
      {"XF86Community", 205}, {"XF86Messenger", 205}, {"XF86Launch5", 206}, {"XF86Launch6", 207},
      {"XF86Launch1", 501},   {"XF86Launch2", 502},   {"Print", 503}};
  return table;
}

std::vector<KeyBinding> read_key_table() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKeysKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return default_key_table();
  std::vector<KeyBinding> out;
  for (DWORD i = 0; i < 256; ++i) {
    char name[256];
    DWORD name_size = sizeof name, type = 0;
    BYTE data[64];
    DWORD data_size = sizeof data;
    LONG rc = RegEnumValueA(key, i, name, &name_size, nullptr, &type, data, &data_size);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS || name_size == 0) continue;
    std::optional<int> id;
    if (type == REG_DWORD && data_size == 4) {
      DWORD v;
      std::memcpy(&v, data, 4);
      if (v < 1000 && is_button_id(static_cast<int>(v))) id = static_cast<int>(v);
    } else if (type == REG_SZ) {
      std::string text(reinterpret_cast<char*>(data), strnlen(reinterpret_cast<char*>(data), data_size));
      id = parse_button_id(text);
    }
    if (id) out.push_back({std::string(name, name_size), *id});
  }
  RegCloseKey(key);
  return out;
}

}  // namespace lumatap::buttons::keyd
