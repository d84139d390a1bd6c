// Shell links in the desktop's own menu: the desktop entry (XDG format) that
// matches a saved .lnk, in the user's applications folder, so what a program
// puts into its Programs menu folder also shows in the real menu.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace lumatap::shell {

// Writes <data home>/applications/lumatap-link-<id>.desktop for the link file
// (a DOS path): named as the link, starting its target with its arguments in
// this installation's environment, with the target's icon of the link's index
// in the icon theme when the icon file has one. False when the link cannot be
// read, has no name, or the entry cannot be written.
bool publish_link_in_desktop_menu(std::string_view link_dos_path);

// An Exec value: each argument quoted as desktop entries quote, then escaped
// as their string values are.
std::string desktop_exec_value(const std::vector<std::string>& argv);

// $XDG_DATA_HOME, else ~/.local/share.
std::string user_data_dir();

}  // namespace lumatap::shell
