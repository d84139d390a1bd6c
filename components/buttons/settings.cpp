#include "settings.h"

#include <cstring>
#include <string>

#include "buttons.h"
#include "registry/hive_store.h"
#include "registry/registry.h"

namespace lumatap::buttons {
namespace {

std::string button_key(int id) { return std::string(kButtonsKey) + "\\" + std::to_string(id); }

// A value of a REG_SZ or REG_EXPAND_SZ, cut at its first zero.
std::optional<std::string> read_string(HKEY key, const char* name) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
  std::string data(size, '\0');
  if (size && RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size) !=
                  ERROR_SUCCESS)
    return std::nullopt;
  data.resize(strnlen(data.data(), std::min<std::size_t>(size, data.size())));
  return data;
}

// Any DWORD that is nonzero, or a string "1"/"true" written by hand.
bool read_flag(HKEY key, const char* name) {
  DWORD type = 0, value = 0, size = sizeof value;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) == ERROR_SUCCESS &&
      type == REG_DWORD && size == sizeof value)
    return value != 0;
  auto text = read_string(key, name);
  return text && (*text == "1" || *text == "true");
}

// A text value of a key of the tree, cut at its first zero.
std::optional<std::string> text_of(const hive::Key& key, const char* name) {
  const hive::Value* v = key.value(name);
  if (!v || (v->type != REG_SZ && v->type != REG_EXPAND_SZ)) return std::nullopt;
  return std::string(v->data.c_str(), strnlen(v->data.data(), v->data.size()));
}

// Title and path from one state of the hive, so a reader never pairs the
// title of one change with the path of another.
std::optional<ButtonSetting> read_setting(registry::HiveId hive_id, int id) {
  std::optional<ButtonSetting> setting;
  const std::string path = button_key(id);
  registry::read(hive_id, [&](const hive::Key& root) -> LONG {
    const hive::Key* key = hive::find_path(root, path);
    if (!key) return ERROR_FILE_NOT_FOUND;
    auto title = text_of(*key, "Title");
    auto target = text_of(*key, "Path");
    if (title || target) setting = ButtonSetting{title.value_or(""), target.value_or("")};
    return ERROR_SUCCESS;
  });
  return setting;
}

std::string sz(const std::string& text) { return std::string(text.c_str(), std::strlen(text.c_str()) + 1); }

}  // namespace

std::optional<ButtonSetting> original_setting(int id) { return read_setting(registry::HiveId::Machine, id); }
std::optional<ButtonSetting> user_setting(int id) { return read_setting(registry::HiveId::User, id); }

ButtonSetting effective_setting(int id) {
  if (auto user = user_setting(id)) return *user;
  return original_setting(id).value_or(ButtonSetting{});
}

ButtonCapabilities capabilities(int id) {
  ButtonCapabilities c;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, button_key(id).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return c;
  c.app_programmable = read_flag(key, "AppProgrammable");
  c.internet_programmable = read_flag(key, "InternetProgrammable");
  c.launch_through_vorp = read_flag(key, "LaunchThroughVorp");
  c.internet_programming_path = read_string(key, "InternetProgrammingPath").value_or("");
  c.internet_programming_command_line = read_string(key, "InternetProgrammingCommandLine").value_or("");
  c.app_programming_path = read_string(key, "AppProgrammingPath").value_or("");
  c.app_programming_command_line = read_string(key, "AppProgrammingCommandLine").value_or("");
  c.programming_path = read_string(key, "ProgrammingPath").value_or("");
  c.programming_command_line = read_string(key, "ProgrammingCommandLine").value_or("");
  RegCloseKey(key);
  return c;
}

bool restorable(int id) { return user_setting(id).has_value() && original_setting(id).has_value(); }

bool store_user_setting(int id, const ButtonSetting& setting) {
  const std::string path = button_key(id);
  LONG rc = registry::modify(registry::HiveId::User, [&](hive::Key& root, bool& changed) -> LONG {
    hive::Key& key = hive::create_path(root, path);
    key.set_value("Title", REG_SZ, sz(setting.title));
    key.set_value("Path", REG_SZ, sz(setting.path));
    changed = true;
    return ERROR_SUCCESS;
  });
  return rc == ERROR_SUCCESS;
}

bool remove_user_setting(int id) {
  const std::string parent = kButtonsKey;
  const std::string name = std::to_string(id);
  LONG rc = registry::modify(registry::HiveId::User, [&](hive::Key& root, bool& changed) -> LONG {
    hive::Key* buttons = hive::find_path(root, parent);
    if (!buttons) return ERROR_SUCCESS;
    auto it = buttons->subkeys.find(name);
    if (it == buttons->subkeys.end()) return ERROR_SUCCESS;
    buttons->subkeys.erase(it);
    changed = true;
    return ERROR_SUCCESS;
  });
  return rc == ERROR_SUCCESS;
}

}  // namespace lumatap::buttons
