// The shortcut's file name from the administration program's string 1013.
#pragma once
#include <string>

#include "base/types.h"

// The name reduced to its last path component ("\" and "/" both separate; the
// trail bytes of double-byte characters do not), so the shortcut can only
// land in the Programs folder. A name of dots only ("..", ".") becomes empty.
std::string ShortcutNameFromString(LPCSTR name, UINT code_page);
