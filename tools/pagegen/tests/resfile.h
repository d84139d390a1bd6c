// A small reader of compiled resource files (.res), to see what windres made of
// our .rc output.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pagegen::test {

struct ResEntry {
  bool type_is_id = true;
  uint16_t type_id = 0;
  std::u16string type_name;
  bool name_is_id = true;
  uint16_t name_id = 0;
  std::u16string name;
  uint16_t language = 0;
  std::string data;
};

// False on a damaged file.
bool parse_res(const std::string& bytes, std::vector<ResEntry>& out);
// The strings of a string table resource block (16 per block), in UTF-16.
std::vector<std::u16string> string_block(const std::string& data);
std::u16string u16(const std::string& ascii);

}  // namespace pagegen::test
