// Environment variables this process sets for helper processes of its own
// libraries (the web view's processes read theirs at start). The programs it
// starts for the user get the environment without them.
#pragma once

namespace lumatap::win32 {

// Sets NAME unless the user's environment already has it.
void set_helper_variable(const char* name, const char* value);
// The environment for a program started for the user; free with g_strfreev.
char** user_program_environment();

}  // namespace lumatap::win32
