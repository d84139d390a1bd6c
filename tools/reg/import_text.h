// The text of a file given to `reg import`: REGEDIT4 files are ANSI text;
// "Windows Registry Editor Version 5.00" files are usually UTF-16 (little
// endian, with a byte order mark), and their hex(2) and hex(7) values hold
// UTF-16 strings. Both become what the hive holds: ANSI bytes.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "registry/hive.h"

namespace reg {

// The file's text in the ANSI code page; an error message when it is UTF-16
// that is cut short or holds characters the code page cannot.
std::optional<std::string> import_text(std::string_view bytes, std::string& error);

// In a version 5.00 file, the UTF-16 strings of REG_EXPAND_SZ and
// REG_MULTI_SZ values become ANSI; false (with the value's line) when one cannot.
bool strings_to_ansi(std::string_view text, lumatap::hive::Document& doc, std::size_t& bad_line);

}  // namespace reg
