// The system's sounds: the desktop's bell.
#pragma once
#include "base/types.h"

#ifndef MB_OK
#define MB_OK 0x00000000L
#endif
#ifndef MB_ICONHAND
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040L
#endif

// Rings the bell of the open display. TRUE when a display took the request;
// without one the terminal's bell is tried and the result is FALSE.
BOOL MessageBeep(UINT type);
