#include "smbios_builder.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace smbq32::test {
namespace {

void put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = v >> 8;
}

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

void put64(Bytes& b, std::size_t at, std::uint64_t v) {
  put32(b, at, v & 0xFFFFFFFF);
  put32(b, at + 4, v >> 32);
}

void fix_checksum(Bytes& b, std::size_t from, std::size_t length, std::size_t at) {
  b[at] = 0;
  std::uint8_t sum = 0;
  for (std::size_t i = from; i < from + length; ++i) sum = static_cast<std::uint8_t>(sum + b[i]);
  b[at] = static_cast<std::uint8_t>(-sum);
}

// Assigns string numbers in order of first use; an empty text gets number 0.
struct Strings {
  std::vector<std::string> list;
  std::uint8_t add(const std::string& s) {
    if (s.empty()) return 0;
    list.push_back(s);
    return static_cast<std::uint8_t>(list.size());
  }
};

Bytes dmi_part(std::uint32_t address, std::uint16_t length, std::uint16_t count, std::uint8_t bcd) {
  Bytes b(0x0F, 0);
  std::copy_n("_DMI_", 5, b.begin());
  put16(b, 0x06, length);
  put32(b, 0x08, address);
  put16(b, 0x0C, count);
  b[0x0E] = bcd;
  fix_checksum(b, 0, 0x0F, 0x05);
  return b;
}

}  // namespace

Table encode_table(const std::vector<Structure>& structures) {
  Table t;
  for (const Structure& s : structures) {
    t.bytes.push_back(s.type);
    t.bytes.push_back(s.length.value_or(static_cast<std::uint8_t>(4 + s.fields.size())));
    t.bytes.push_back(s.handle & 0xFF);
    t.bytes.push_back(s.handle >> 8);
    t.bytes.insert(t.bytes.end(), s.fields.begin(), s.fields.end());
    for (const std::string& text : s.strings) {
      t.bytes.insert(t.bytes.end(), text.begin(), text.end());
      t.bytes.push_back(0);
    }
    if (s.strings.empty()) t.bytes.push_back(0);
    t.bytes.push_back(0);
    ++t.count;
  }
  return t;
}

Structure bios_structure(const Machine& m) {
  Strings s;
  Structure st{0, 0x0000, Bytes(0x18 - 4, 0), {}, {}};
  st.fields[0x04 - 4] = s.add(m.bios_vendor);
  st.fields[0x05 - 4] = s.add(m.bios_version);
  st.fields[0x06 - 4] = 0x00;  // starting segment 0xE000
  st.fields[0x07 - 4] = 0xE0;
  st.fields[0x08 - 4] = s.add(m.bios_release_date);
  st.fields[0x09 - 4] = 0x0F;  // 1 MiB ROM
  st.fields[0x0A - 4] = 0x80;  // characteristics: PCI
  st.fields[0x14 - 4] = 1;     // BIOS release 1.7
  st.fields[0x15 - 4] = 7;
  st.fields[0x16 - 4] = 0xFF;  // no embedded controller
  st.fields[0x17 - 4] = 0xFF;
  st.strings = s.list;
  return st;
}

Structure system_structure(const Machine& m) {
  Strings s;
  Structure st{1, 0x0001, Bytes(0x1B - 4, 0), {}, {}};
  st.fields[0x04 - 4] = s.add(m.system_manufacturer);
  st.fields[0x05 - 4] = s.add("Lumatap Desktop");
  st.fields[0x06 - 4] = s.add("1.0");
  st.fields[0x07 - 4] = s.add(m.system_serial_number);
  for (int i = 0; i < 16; ++i) st.fields[0x08 - 4 + i] = static_cast<std::uint8_t>(0x10 + i);
  st.fields[0x18 - 4] = 0x06;  // woken by power switch
  st.strings = s.list;
  return st;
}

Structure board_structure(const Machine& m) {
  Strings s;
  Structure st{2, 0x0002, Bytes(0x0F - 4, 0), {}, {}};
  st.fields[0x04 - 4] = s.add("Ketrel Boards");
  st.fields[0x05 - 4] = s.add(m.board_product_name);
  st.fields[0x06 - 4] = s.add("Rev A");
  st.fields[0x09 - 4] = 0x01;  // hosting board
  st.fields[0x0D - 4] = 0x0A;  // motherboard
  st.strings = s.list;
  return st;
}

Structure end_of_table(std::uint16_t handle) { return Structure{127, handle, {}, {}, {}}; }

std::vector<Structure> machine_structures(const Machine& m) {
  std::vector<Structure> list{bios_structure(m), system_structure(m)};
  if (m.with_board) list.push_back(board_structure(m));
  list.push_back(end_of_table(0x00FF));
  return list;
}

Bytes entry_point(Entry entry, std::uint64_t address, std::uint32_t table_length, std::uint16_t count) {
  switch (entry) {
    case Entry::Legacy:
      return dmi_part(static_cast<std::uint32_t>(address), static_cast<std::uint16_t>(table_length), count,
                      0x20);
    case Entry::V2: {
      Bytes b(0x1F, 0);
      std::copy_n("_SM_", 4, b.begin());
      b[0x05] = 0x1F;
      b[0x06] = 2;
      b[0x07] = 7;
      put16(b, 0x08, 0x100);  // largest structure, never checked by readers
      Bytes dmi = dmi_part(static_cast<std::uint32_t>(address), static_cast<std::uint16_t>(table_length),
                           count, 0x27);
      std::copy(dmi.begin(), dmi.end(), b.begin() + 0x10);
      fix_checksum(b, 0, 0x1F, 0x04);
      return b;
    }
    case Entry::V3: {
      Bytes b(0x18, 0);
      std::copy_n("_SM3_", 5, b.begin());
      b[0x06] = 0x18;
      b[0x07] = 3;
      b[0x08] = 2;
      b[0x0A] = 1;  // entry point revision 3.0
      put32(b, 0x0C, table_length);
      put64(b, 0x10, address);
      fix_checksum(b, 0, 0x18, 0x05);
      return b;
    }
  }
  throw std::logic_error("entry kind");
}

Bytes make_dump(const Table& table, const DumpOptions& o) {
  std::uint32_t length = o.table_length.value_or(static_cast<std::uint32_t>(table.bytes.size()));
  Bytes dump = entry_point(o.entry, kDumpTableOffset, length, o.count.value_or(table.count));
  if (o.bad_checksum) dump[o.entry == Entry::V2 ? 0x04 : 0x05] ^= 0x01;
  dump.resize(kDumpTableOffset, 0);
  dump.insert(dump.end(), table.bytes.begin(), table.bytes.end());
  if (dump.size() > o.file_size) dump.resize(o.file_size);
  return dump;
}

Bytes make_dump(const Machine& m, const DumpOptions& o) {
  return make_dump(encode_table(machine_structures(m)), o);
}

void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace smbq32::test
