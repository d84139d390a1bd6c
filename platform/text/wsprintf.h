// The platform's small formatter and its ANSI string helpers.
#pragma once
#include "base/types.h"

// Formats into buffer, which must hold 1024 bytes (the most this writes,
// including the zero). Conversions: %d %i %u %x %X %c %s %% with flags '-' and
// '0', a width, a precision (%.3d, %.5s) and the size prefixes 'l' and 'h'.
// Returns the length written without the zero.
int wsprintfA(LPSTR buffer, LPCSTR format, ...);

int lstrlenA(LPCSTR s);  // 0 for a null pointer
LPSTR lstrcpyA(LPSTR dst, LPCSTR src);
LPSTR lstrcpynA(LPSTR dst, LPCSTR src, int max);  // copies at most max - 1 bytes and terminates
LPSTR lstrcatA(LPSTR dst, LPCSTR src);
int lstrcmpA(LPCSTR a, LPCSTR b);
int lstrcmpiA(LPCSTR a, LPCSTR b);
