// Small text helpers shared by the readers and writers of pagegen.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pagegen {

// Lines without their terminators ("\n" or "\r\n"); a final line without one counts.
std::vector<std::string_view> split_lines(std::string_view text);
std::vector<std::string_view> split(std::string_view text, char sep);
// "0x0007" or "0007" (hexadecimal either way).
bool parse_hex_id(std::string_view text, unsigned long& value);
inline bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
std::string ascii_upper(std::string_view text);
// "U+00E4 'ä'" for messages.
std::string describe_code_point(char32_t cp);

bool read_file(const std::string& path, std::string& out, size_t max_bytes);
bool write_file(const std::string& path, std::string_view data);

}  // namespace pagegen
