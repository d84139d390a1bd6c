// Starting a program by its command line, detached from the caller.
#pragma once
#include "base/types.h"

// The program is the command line's first argument, a DOS path (quoted when
// it holds blanks); the rest are its arguments. Above 31 means started;
// ERROR_FILE_NOT_FOUND, ERROR_BAD_FORMAT (not a program) or 0 (out of
// memory) otherwise.
UINT WinExec(LPCSTR command_line, UINT show_command);
