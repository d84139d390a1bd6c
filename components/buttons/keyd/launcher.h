// Starting what a button is set to: the command text the pages store (a
// program with its arguments, a quoted path, a document, a web address with
// or without its scheme), through the platform's shell. A start that fails
// is told to the user, naming the button and what went wrong.
#pragma once
#include <string>

#include "keyd/key_path.h"

namespace lumatap::buttons::keyd {

// What the user is told when the shell answered code for button id's target
// (title and command in UTF-8).
Notice start_failure_notice(int id, const std::string& title, const std::string& command, long code);

// Starts the target; false (and the user told) when it could not be started.
bool launch_target(int id, const std::string& command);

}  // namespace lumatap::buttons::keyd
