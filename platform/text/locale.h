// The system ANSI code page and the user's language, taken from the locale
// (LC_ALL, LC_MESSAGES, LANG) unless the registry overrides them. A UTF-8
// locale makes the ANSI code page UTF-8 (65001), as a program may choose on
// Windows, so no name the session can hold is lost; otherwise it is the
// language's own (1252, 932, 936 or 950), and a LangID override brings its
// language's code page with it.
#pragma once
#include "base/types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

UINT GetACP();
// 437 beside 1252; the double-byte code pages are their own OEM code page.
UINT GetOEMCP();
LANGID GetUserDefaultUILanguage();
LANGID GetUserDefaultLangID();

namespace lumatap {

struct LocaleInfo {
  UINT code_page;  // 65001, or 1252, 932, 936 or 950
  LANGID lang_id;
};

// What a POSIX locale name such as "de_AT.UTF-8" stands for, without the
// registry. C, POSIX and unknown languages give 0x0409 (and 1252 unless the
// name says UTF-8).
LocaleInfo locale_from_name(const char* name);

// The values above are read once per process; this makes the next call read
// the locale and the registry afresh (for tests that change either).
void reload_locale();

}  // namespace lumatap
