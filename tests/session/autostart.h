// What a session manager starts at login: the XDG autostart entries of the
// given folders (earlier folders win for an entry of the same name), with
// Hidden, OnlyShowIn, NotShowIn and TryExec honoured and Exec split into
// arguments as the desktop entry format quotes them.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace lumatap::test {

struct AutostartCommand {
  std::filesystem::path entry;
  std::vector<std::string> argv;
};

std::vector<AutostartCommand> autostart_commands(const std::vector<std::filesystem::path>& folders,
                                                 const std::string& desktop);

// The arguments of one entry's Exec, as a launcher runs it from the menu.
std::vector<std::string> entry_exec(const std::filesystem::path& entry);

// The arguments of an Exec value (string escapes already undone by the caller
// are not expected: this takes the value as it stands in the file).
std::vector<std::string> split_exec(const std::string& value);

}  // namespace lumatap::test
