// The library against dmidecode reading the same dump files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include "process.h"
#include "smbios_builder.h"
#include "smbios_decoder.h"
#include "temp_dir.h"
#include "test_support.h"

namespace smbq32::test {
namespace {

using lumatap::test::TempDir;

const char* dmidecode_path() {
  static const char* path = std::getenv("DMIDECODE") ? std::getenv("DMIDECODE") : "/usr/sbin/dmidecode";
  return path;
}

// The first line dmidecode prints for the keyword ("" when it prints none).
// Its placeholders for string number 0 and a number without a string are the
// empty text for us.
std::string dmidecode(const std::string& dump, const std::string& keyword) {
  lumatap::test::Output o = lumatap::test::run({dmidecode_path(), "--from-dump", dump, "-s", keyword});
  if (o.exit_code != 0) return "<dmidecode failed>";
  std::string line = o.out.substr(0, o.out.find('\n'));
  if (line == "Not Specified" || line == "<BAD INDEX>") return "";
  return line;
}

std::vector<std::uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The viewer's buffer holds 127 characters; dmidecode shows the whole string.
std::string as_viewer_sees(const std::string& s) { return s.substr(0, 127); }

void expect_same_as_dmidecode(const std::string& dump, bool ketrel) {
  ASSERT_EQ(access(dmidecode_path(), X_OK), 0) << "dmidecode is needed at " << dmidecode_path();
  Answers ours = query_library(dump);
  EXPECT_EQ(ours.bios_vendor, as_viewer_sees(dmidecode(dump, "bios-vendor")));
  EXPECT_EQ(ours.bios_version, as_viewer_sees(dmidecode(dump, "bios-version")));
  EXPECT_EQ(ours.bios_release_date, as_viewer_sees(dmidecode(dump, "bios-release-date")));
  EXPECT_EQ(ours.board_product_name, as_viewer_sees(dmidecode(dump, "baseboard-product-name")));
  EXPECT_EQ(ours.system_serial_number, as_viewer_sees(dmidecode(dump, "system-serial-number")));
  auto decoded = decode_dump(read_bytes(dump));
  EXPECT_EQ(decoded ? decoded->system_manufacturer : "", dmidecode(dump, "system-manufacturer"));
  EXPECT_EQ(ours.ketrel, ketrel);
  EXPECT_EQ(ours.major, 1);
  EXPECT_EQ(ours.minor, 10);
}

Machine with_long_strings(std::size_t n) {
  return Machine{.bios_vendor = std::string(n, 'V'),
                 .bios_version = std::string(n - 1, 'v') + "9",
                 .bios_release_date = std::string(n, 'D'),
                 .system_manufacturer = "Ketrel Inc.",
                 .system_serial_number = std::string(n, 'S'),
                 .board_product_name = std::string(n, 'P')};
}

// Type 0 naming string 0 and strings 2 and 9 of a set of two; type 1 too short
// to hold its serial number field.
Table odd_string_numbers() {
  Machine m;
  Structure bios = bios_structure(m);
  bios.fields[0x04 - 4] = 0;
  bios.fields[0x05 - 4] = 9;
  bios.fields[0x08 - 4] = 2;
  bios.strings = {"unused", "12/31/1999"};
  Structure system{1, 1, {1, 2}, {"Ketrel", "Box"}, {}};
  return encode_table({bios, system, board_structure(m), end_of_table(3)});
}

// A structure claiming 3 bytes ends the walk: nothing after it can be found.
Table short_structure_after_bios() {
  Machine m;
  Structure broken{0xC0, 9, {}, {"x"}, 3};
  return encode_table({bios_structure(m), broken, system_structure(m), board_structure(m), end_of_table(4)});
}

Table stops_at_end_of_table() {
  Machine m;
  return encode_table({bios_structure(m), end_of_table(1), system_structure(m), board_structure(m)});
}

struct PeerCase {
  const char* name;
  std::function<Bytes()> dump;
  bool ketrel;
};

class Smbq32Peer : public ::testing::TestWithParam<PeerCase> {};

TEST_P(Smbq32Peer, SameFieldsAsDmidecode) {
  TempDir dir;
  std::string path = (dir / (std::string(GetParam().name) + ".bin")).string();
  write_file(path, GetParam().dump());
  expect_same_as_dmidecode(path, GetParam().ketrel);
}

Bytes whole_v3() { return make_dump(Machine{}, {.entry = Entry::V3}); }

const PeerCase kPeerCases[] = {
    {"v2_ketrel", [] { return make_dump(Machine{}, {.entry = Entry::V2}); }, true},
    {"v3_ketrel", [] { return make_dump(Machine{}, {.entry = Entry::V3}); }, true},
    {"legacy", [] { return make_dump(Machine{}, {.entry = Entry::Legacy}); }, true},
    {"v3_other_maker",
     [] { return make_dump(Machine{.system_manufacturer = "Ketrels Ltd"}, {.entry = Entry::V3}); }, false},
    {"v2_ketrel_in_capitals_with_spaces",
     [] { return make_dump(Machine{.system_manufacturer = "  KETREL, Inc.  "}, {.entry = Entry::V2}); },
     true},
    {"v3_at_127", [] { return make_dump(with_long_strings(127), {.entry = Entry::V3}); }, true},
    {"v2_at_128_cut", [] { return make_dump(with_long_strings(128), {.entry = Entry::V2}); }, true},
    {"v3_255_cut", [] { return make_dump(with_long_strings(255), {.entry = Entry::V3}); }, true},
    {"v2_no_board", [] { return make_dump(Machine{.with_board = false}, {.entry = Entry::V2}); }, true},
    {"v3_no_system",
     [] {
       Machine m;
       return make_dump(encode_table({bios_structure(m), board_structure(m), end_of_table(9)}),
                        {.entry = Entry::V3});
     },
     false},
    {"v3_string_number_zero",
     [] {
       return make_dump(Machine{.bios_vendor = "", .system_manufacturer = "", .system_serial_number = ""},
                        {.entry = Entry::V3});
     },
     false},
    {"v2_odd_string_numbers", [] { return make_dump(odd_string_numbers(), {.entry = Entry::V2}); }, true},
    {"v3_unprintable_bytes",
     [] {
       return make_dump(Machine{.bios_version = "A\x01"
                                                "B\x7f"
                                                "C\xe9"
                                                "D\t"},
                        {.entry = Entry::V3});
     },
     true},
    {"v3_file_cut_in_board",
     [] { return make_dump(Machine{}, {.entry = Entry::V3, .file_size = whole_v3().size() - 40}); }, true},
    {"v3_file_cut_in_bios", [] { return make_dump(Machine{}, {.entry = Entry::V3, .file_size = 60}); },
     false},
    {"v2_announced_length_short",
     [] { return make_dump(Machine{}, {.entry = Entry::V2, .table_length = 100}); }, false},
    {"v2_count_stops_before_system", [] { return make_dump(Machine{}, {.entry = Entry::V2, .count = 1}); },
     false},
    {"v3_short_structure", [] { return make_dump(short_structure_after_bios(), {.entry = Entry::V3}); },
     false},
    {"v2_stops_at_type_127", [] { return make_dump(stops_at_end_of_table(), {.entry = Entry::V2}); }, false},
    {"v3_bad_checksum", [] { return make_dump(Machine{}, {.entry = Entry::V3, .bad_checksum = true}); },
     false},
    {"v2_bad_checksum", [] { return make_dump(Machine{}, {.entry = Entry::V2, .bad_checksum = true}); },
     false},
    {"entry_point_only", [] { return make_dump(Machine{}, {.entry = Entry::V3, .file_size = 32}); }, false},
};

INSTANTIATE_TEST_SUITE_P(Dumps, Smbq32Peer, ::testing::ValuesIn(kPeerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The seeds kept in testdata/ must read the same as dmidecode reads them.
struct KeptDump {
  const char* file;
  bool ketrel;
};

class Smbq32KeptDumps : public ::testing::TestWithParam<KeptDump> {};

TEST_P(Smbq32KeptDumps, SameFieldsAsDmidecode) {
  std::string path = std::string(SMBQ32_TESTDATA) + "/" + GetParam().file;
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  expect_same_as_dmidecode(path, GetParam().ketrel);
}

INSTANTIATE_TEST_SUITE_P(Testdata, Smbq32KeptDumps,
                         ::testing::Values(KeptDump{"v2-ketrel.bin", true}, KeptDump{"v3-other.bin", false},
                                           KeptDump{"v3-limits.bin", true}, KeptDump{"v2-no-board.bin", true},
                                           KeptDump{"v3-truncated.bin", true}, KeptDump{"legacy.bin", false}),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           for (char& c : name)
                             if (c == '-' || c == '.') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace smbq32::test
