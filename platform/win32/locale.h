// The system ANSI code page and the user's language, taken from the locale
// (LC_ALL, LC_MESSAGES, LANG) unless the registry overrides them.
#pragma once
#include "win32/types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001

UINT GetACP();
LANGID GetUserDefaultUILanguage();
LANGID GetUserDefaultLangID();
