// Testing and starting what the user picked: the handlers behind
// getFilename, isExecutable and shellExecute. All text is ANSI.
#pragma once
#include "afx/afxstr.h"
#include "base/types.h"

// The name part of the path (no drive, directory or extension).
CString GetFilenamePart(LPCSTR path);
// Whether the text, possibly followed by arguments, names something that can
// be started: an existing file with .EXE or .LNK after its last backslash or
// with a program associated to it. Arguments are cut off word by word from
// the end until a name exists.
BOOL IsExecutableText(LPCSTR text);
// Opens the file with the parameters in the file's own folder; the shell's
// answer is not reported.
BOOL ShellExecuteFile(LPCSTR file, LPCSTR parameters);
