// Conversions between UTF-8 and the code pages the pages are stored in.
#pragma once
#include <string>
#include <string_view>

namespace pagegen {

// Converts UTF-8 to the code page (an iconv name such as "CP932"). On failure
// returns false and names the first character that cannot be written.
bool utf8_to_codepage(std::string_view utf8, const std::string& codepage, std::string& out,
                      std::string& error);
bool codepage_to_utf8(std::string_view bytes, const std::string& codepage, std::string& out,
                      std::string& error);

}  // namespace pagegen
