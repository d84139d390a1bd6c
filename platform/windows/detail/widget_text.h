// A window's ANSI text in the form GTK's widgets take it. Internal to
// platform/windows.
#pragma once
#include <string>

namespace lumatap::win32::detail {

std::string to_utf8(const std::string& ansi);
// Converts "&File" to GTK's "_File" ("&&" is a literal ampersand).
std::string mnemonic_to_gtk(const std::string& utf8);

}  // namespace lumatap::win32::detail
