// The settings of one button: the original under HKLM (with what the button
// may be given and which outside programs assign it), the user's own title
// and target under HKCU. Every read goes to the registry afresh, so changes
// of other processes show at once.
#pragma once
#include <optional>
#include <string>

namespace lumatap::buttons {

struct ButtonSetting {
  std::string title;
  std::string path;
};

struct ButtonCapabilities {
  bool app_programmable = false;
  bool internet_programmable = false;
  bool launch_through_vorp = false;
  std::string internet_programming_path, internet_programming_command_line;
  std::string app_programming_path, app_programming_command_line;
  std::string programming_path, programming_command_line;
};

std::optional<ButtonSetting> original_setting(int id);
std::optional<ButtonSetting> user_setting(int id);
// The user's own where present, else the original, else empty texts.
ButtonSetting effective_setting(int id);
ButtonCapabilities capabilities(int id);
// Whether there is something to go back to: an original under a user's own.
bool restorable(int id);

// Writes both values of the user's own setting in one change of the hive,
// so no reader ever sees the new title with the old target.
bool store_user_setting(int id, const ButtonSetting& setting);
// Deletes the user's own setting; true also when there was none.
bool remove_user_setting(int id);

}  // namespace lumatap::buttons
