// Decoding rules dmidecode cannot show us: entry point fields, the split
// kernel form, the size bound and hand-made damage.
#include <gtest/gtest.h>

#include <functional>

#include "smbios_builder.h"
#include "smbios_decoder.h"

namespace smbq32::test {
namespace {

TEST(Smbq32EntryPoint, ReadsEachKind) {
  struct Case {
    Entry entry;
    EntryPoint::Kind kind;
    std::uint8_t major, minor;
    std::uint64_t address;
    std::uint16_t count;  // V3 has none
  };
  for (Case c : {Case{Entry::Legacy, EntryPoint::Kind::Legacy, 2, 0, 0xF0000, 7},
                 Case{Entry::V2, EntryPoint::Kind::V2, 2, 7, 0xF0000, 7},
                 Case{Entry::V3, EntryPoint::Kind::V3, 3, 2, 0x1'2345'6789ull, 0}}) {
    auto ep = parse_entry_point(entry_point(c.entry, c.address, 0x1234, 7));
    ASSERT_TRUE(ep);
    EXPECT_EQ(ep->kind, c.kind);
    EXPECT_EQ(ep->major, c.major);
    EXPECT_EQ(ep->minor, c.minor);
    EXPECT_EQ(ep->table_address, c.address);
    EXPECT_EQ(ep->table_length, 0x1234u);
    EXPECT_EQ(ep->structure_count, c.count);
  }
}

// States `length` at `length_at` and keeps the checksum at `sum_at` right
// over that many bytes.
void restate_length(Bytes& b, std::size_t length_at, std::size_t sum_at, std::uint8_t length) {
  b[length_at] = length;
  b[sum_at] = 0;
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < length; ++i) sum = static_cast<std::uint8_t>(sum + b[i]);
  b[sum_at] = static_cast<std::uint8_t>(-sum);
}

TEST(Smbq32EntryPoint, RejectsDamage) {
  struct Case {
    const char* name;
    Entry entry;
    std::function<void(Bytes&)> damage;
  };
  const Case cases[] = {
      {"v3 checksum", Entry::V3, [](Bytes& b) { b[0x0C] ^= 1; }},
      {"v3 too short", Entry::V3, [](Bytes& b) { b.resize(0x17); }},
      {"v3 length past 32", Entry::V3,
       [](Bytes& b) {
         b[0x06] += 0x10;  // checksum kept right, length impossible
         b[0x05] -= 0x10;
         b.resize(0x40, 0);
       }},
      // A length short of the fields leaves them out of the checksum.
      {"v3 length zero", Entry::V3, [](Bytes& b) { b[0x06] = 0; }},
      {"v3 length short of its fields", Entry::V3, [](Bytes& b) { restate_length(b, 0x06, 0x05, 0x10); }},
      {"v2 length short of its fields", Entry::V2, [](Bytes& b) { restate_length(b, 0x05, 0x04, 0x10); }},
      {"v3 length past the buffer", Entry::V3,
       [](Bytes& b) {
         b[0x06] += 1;
         b[0x05] -= 1;
       }},
      {"v2 outer checksum", Entry::V2, [](Bytes& b) { b[0x08] ^= 1; }},
      {"v2 inner checksum", Entry::V2,
       [](Bytes& b) {
         b[0x16] ^= 1;  // table length, with the outer sum kept right
         b[0x04] ^= 1;
       }},
      {"v2 without _DMI_", Entry::V2,
       [](Bytes& b) {
         b[0x10] = 'X';
         b[0x04] = static_cast<std::uint8_t>(b[0x04] + '_' - 'X');
       }},
      {"v2 too short", Entry::V2, [](Bytes& b) { b.resize(0x1E); }},
      {"legacy checksum", Entry::Legacy, [](Bytes& b) { b[0x0A] ^= 1; }},
      {"no anchor", Entry::V3, [](Bytes& b) { b[0] = 'x'; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = entry_point(c.entry, 0x1000, 0x100, 3);
    ASSERT_TRUE(parse_entry_point(b));
    c.damage(b);
    EXPECT_FALSE(parse_entry_point(b));
  }
  EXPECT_FALSE(parse_entry_point({}));
}

// Some old firmware states 0x1E for the 0x1F bytes of "_SM_".
TEST(Smbq32EntryPoint, V2StatedOneByteShortStillReads) {
  Bytes b = entry_point(Entry::V2, 0x1000, 0x100, 3);
  restate_length(b, 0x05, 0x04, 0x1E);
  auto ep = parse_entry_point(b);
  ASSERT_TRUE(ep);
  EXPECT_EQ(ep->table_address, 0x1000u);
}

TEST(Smbq32Table, FirstStructureOfEachTypeCounts) {
  Machine first{.bios_vendor = "First", .system_serial_number = "S1", .board_product_name = "B1"};
  Machine second{.bios_vendor = "Second", .system_serial_number = "S2", .board_product_name = "B2"};
  Table t = encode_table({bios_structure(first), board_structure(first), bios_structure(second),
                          system_structure(first), system_structure(second), board_structure(second)});
  MachineInfo info = decode_table(t.bytes, 0);
  EXPECT_EQ(info.bios_vendor, "First");
  EXPECT_EQ(info.system_serial_number, "S1");
  EXPECT_EQ(info.board_product_name, "B1");
}

TEST(Smbq32Table, DamageEndsTheWalkWithoutLosingWhatCameBefore) {
  Machine m;
  Table whole = encode_table({bios_structure(m), system_structure(m)});
  Bytes system = encode_table({system_structure(m)}).bytes;
  std::size_t system_at = whole.bytes.size() - system.size();
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    bool system_found;
  };
  const Case cases[] = {
      {"intact", [](Bytes&) {}, true},
      {"no double zero at the end", [](Bytes& b) { b.pop_back(); }, false},
      {"length past the end", [&](Bytes& b) { b[system_at + 1] = 0xFF; }, false},
      {"length zero", [&](Bytes& b) { b[system_at + 1] = 0; }, false},
      {"header cut", [&](Bytes& b) { b.resize(system_at + 3); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = whole.bytes;
    c.damage(b);
    MachineInfo info = decode_table(b, 0);
    EXPECT_EQ(info.bios_vendor, m.bios_vendor);
    EXPECT_EQ(info.system_manufacturer, c.system_found ? m.system_manufacturer : "");
  }
}

TEST(Smbq32Table, StringsMayBeEmptyAndFormattedZerosAreNotTheEnd) {
  // Formatted area ending in zeros directly before a one-string set.
  Structure s{1, 1, Bytes(0x1B - 4, 0), {"Ketrel"}, {}};
  s.fields[0] = 1;
  s.fields[3] = 1;
  MachineInfo info = decode_table(encode_table({s}).bytes, 0);
  EXPECT_EQ(info.system_manufacturer, "Ketrel");
  EXPECT_EQ(info.system_serial_number, "Ketrel");
}

TEST(Smbq32Table, LargerThanTheBoundIsCut) {
  Machine m;
  // An OEM structure whose one string pushes what follows past 1 MiB.
  auto build = [&](std::size_t filler) {
    Structure oem{0xC0, 5, {}, {std::string(filler, 'o')}, {}};
    return encode_table({oem, system_structure(m)}).bytes;
  };
  Bytes inside = build(kMaxTableSize - 200);
  ASSERT_LE(inside.size(), kMaxTableSize);
  EXPECT_EQ(decode_table(inside, 0).system_manufacturer, "Ketrel");
  Bytes outside = build(kMaxTableSize);
  EXPECT_EQ(decode_table(outside, 0).system_manufacturer, "");
}

TEST(Smbq32Dump, TableAddressOutsideTheFileIsNoTable) {
  Bytes dump = make_dump(Machine{}, {.entry = Entry::V3});
  EXPECT_TRUE(decode_dump(dump));
  Bytes moved = entry_point(Entry::V3, dump.size(), 0x200, 0);
  moved.resize(dump.size(), 0);
  EXPECT_FALSE(decode_dump(moved));
  EXPECT_FALSE(decode_dump(entry_point(Entry::V3, ~0ull, 0x200, 0)));
}

TEST(Smbq32Dump, TableAnywhereInTheFile) {
  Table t = encode_table(machine_structures(Machine{}));
  Bytes dump = entry_point(Entry::V2, 0x100, static_cast<std::uint32_t>(t.bytes.size()), t.count);
  dump.resize(0x100, 0xEE);
  dump.insert(dump.end(), t.bytes.begin(), t.bytes.end());
  auto info = decode_dump(dump);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->board_product_name, "KB-845");
}

TEST(Smbq32Split, KernelFilesIgnoreTheAddress) {
  Machine m;
  Table t = encode_table(machine_structures(m));
  struct Case {
    Entry entry;
    std::uint32_t announced;
    const char* product;  // the board comes last but for the end marker
  };
  for (Case c :
       {Case{Entry::V3, 0x10000, "KB-845"},
        Case{Entry::V2, static_cast<std::uint32_t>(t.bytes.size()), "KB-845"}, Case{Entry::V3, 60, ""}}) {
    auto info = decode_split(entry_point(c.entry, 0xF0000, c.announced, t.count), t.bytes);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->board_product_name, c.product);
  }
  EXPECT_FALSE(decode_split({}, t.bytes));
}

}  // namespace
}  // namespace smbq32::test
