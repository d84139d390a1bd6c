// How decoded values are handed to callers of the exported functions.
#pragma once

#include <string_view>

namespace smbq32 {

struct Version {
  int major = 1;
  int minor = 10;
};

// Copies at most size - 1 characters and a zero; returns the characters copied.
int copy_text(char* buf, int size, std::string_view text);

// The first word, after leading spaces, is "Ketrel" in any case; a word ends at
// anything but a letter or digit, so "Ketrel, Inc." counts and "Ketrels" does not.
bool is_ketrel_manufacturer(std::string_view manufacturer);

// "MAJOR.MINOR" in decimal digits; anything else gives `fallback`.
Version parse_version(const char* text, Version fallback);

}  // namespace smbq32
