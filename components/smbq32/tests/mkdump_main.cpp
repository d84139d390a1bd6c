// Writes the dumps kept in testdata/, which the peer test checks against
// dmidecode and the fuzzer starts from: smbq32_mkdump DIR
#include <cstdio>
#include <string>

#include "smbios_builder.h"

using namespace smbq32::test;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  Machine ketrel;
  write_file(dir + "/v2-ketrel.bin", make_dump(ketrel, {.entry = Entry::V2}));

  Machine other{.bios_vendor = "Other Megatrends Inc.",
                .bios_version = "  2.10  ",
                .bios_release_date = "11/30/2019",
                .system_manufacturer = "Other Corp",
                .system_serial_number = "OC-77",
                .board_product_name = "OC-Z390"};
  write_file(dir + "/v3-other.bin", make_dump(other, {.entry = Entry::V3}));

  Machine limits{.system_manufacturer = "KETREL Inc.",
                 .system_serial_number = std::string(127, 'S'),
                 .board_product_name = std::string(128, 'P')};
  write_file(dir + "/v3-limits.bin", make_dump(limits, {.entry = Entry::V3}));

  Machine no_board{.system_serial_number = "", .with_board = false};
  write_file(dir + "/v2-no-board.bin", make_dump(no_board, {.entry = Entry::V2}));

  Bytes whole = make_dump(ketrel, {.entry = Entry::V3});
  write_file(dir + "/v3-truncated.bin",
             make_dump(ketrel, {.entry = Entry::V3, .file_size = whole.size() - 40}));

  write_file(dir + "/legacy.bin", make_dump(other, {.entry = Entry::Legacy}));
  return 0;
}
