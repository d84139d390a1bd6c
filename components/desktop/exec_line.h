// A desktop entry's Exec line as the desktop starts it without files:
// cut into arguments (blanks separate; in double quotes, \" \` \$ \\ stand
// for the character), then the field codes handled: %f %F %u %U (and the
// deprecated %d %D %n %N %v %m) removed, %i the icon as "--icon NAME",
// %c the translated name, %k the entry's location, %% a percent sign.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumatap::desktop {

struct ExecContext {
  std::string name;      // translated Name
  std::string icon;      // Icon as written in the entry
  std::string location;  // the desktop file's path
};

// Nothing for a line that is empty, has an unclosed quote, a lone or unknown
// field code, or names no program.
std::optional<std::vector<std::string>> exec_arguments(std::string_view exec, const ExecContext& context);

// One argument quoted so that the platform's command-line rules give it back
// unchanged (blanks and quotes grouped, backslashes before quotes doubled).
std::string quote_argument(std::string_view arg);
// The arguments joined for a shortcut's arguments field.
std::string join_arguments(const std::vector<std::string>& args);

}  // namespace lumatap::desktop
