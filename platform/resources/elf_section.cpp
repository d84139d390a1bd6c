/*
 * Walks an ELF file's section header table to find a section by name and returns where its bytes
 * lie. The identification bytes decide between not_elf and damaged, and load_module relies on
 * that: only not_elf makes it try the PE format. Each offset and size comes from the file, so it
 * is checked against a limit or the file size before it is used. One buffer holds the section
 * header last read, and the small field readers all look into it.
 */
#include "resources/elf_section.h"

#include <cstring>
#include <vector>

namespace lumatap::rsrc {

namespace {

// Starts at the highest byte: 34 12 gives 0x12, then 0x1234.
std::uint64_t le(const std::uint8_t* p, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

constexpr std::uint32_t kShtNobits = 8;
constexpr std::uint64_t kShnXindex = 0xFFFF;
constexpr std::uint64_t kMaxSections = 1u << 20;
constexpr std::uint64_t kMaxNameTable = 16u << 20;

}  // namespace

ElfResult find_elf_section(const ByteReader& file, std::string_view name, std::optional<FileRange>& found) {
  found.reset();
  std::uint8_t eh[64];
  if (file.size() < 16 || !file.read(0, eh, 16)) return ElfResult::not_elf;
  if (std::memcmp(eh,
                  "\x7f"
                  "ELF",
                  4) != 0)
    return ElfResult::not_elf;
  const bool is64 = eh[4] == 2;
  if ((eh[4] != 1 && eh[4] != 2) || eh[5] != 1) return ElfResult::damaged;  // only little endian
  const std::size_t eh_size = is64 ? 64 : 52;
  if (!file.read(0, eh, eh_size)) return ElfResult::damaged;

  const std::uint64_t shoff = is64 ? le(eh + 0x28, 8) : le(eh + 0x20, 4);
  const std::uint64_t shentsize = le(eh + (is64 ? 0x3A : 0x2E), 2);
  std::uint64_t shnum = le(eh + (is64 ? 0x3C : 0x30), 2);
  std::uint64_t shstrndx = le(eh + (is64 ? 0x3E : 0x32), 2);
  const std::uint64_t min_ent = is64 ? 64 : 40;
  if (shoff == 0) return ElfResult::ok;  // no section table: nothing to find
  if (shentsize < min_ent) return ElfResult::damaged;

  // Section header at index i, read whole.
  std::vector<std::uint8_t> sh(static_cast<std::size_t>(shentsize));
  // The index limit keeps i * shentsize far below 64 bits, so only the addition can wrap, which
  // off >= shoff catches. A call overwrites sh, so fields needed later must be copied out first.
  auto header = [&](std::uint64_t i) {
    if (i >= kMaxSections) return false;
    const std::uint64_t off = shoff + i * shentsize;
    return off >= shoff && file.read(off, sh.data(), sh.size());
  };
  auto f_name = [&] { return le(sh.data(), 4); };
  auto f_type = [&] { return static_cast<std::uint32_t>(le(sh.data() + 4, 4)); };
  auto f_offset = [&] { return is64 ? le(sh.data() + 0x18, 8) : le(sh.data() + 0x10, 4); };
  auto f_size = [&] { return is64 ? le(sh.data() + 0x20, 8) : le(sh.data() + 0x14, 4); };
  auto f_link = [&] { return is64 ? le(sh.data() + 0x28, 4) : le(sh.data() + 0x18, 4); };

  // Large counts live in section 0 (extended numbering).
  if (shnum == 0 || shstrndx == kShnXindex) {
    if (!header(0)) return ElfResult::damaged;
    if (shnum == 0) shnum = f_size();
    if (shstrndx == kShnXindex) shstrndx = f_link();
  }
  // Also refuses a count that is still 0, since no index is below it.
  if (shnum > kMaxSections || shstrndx >= shnum) return ElfResult::damaged;
  // Subtracting from the file size avoids a sum that could wrap; the first test keeps the
  // subtraction from going below zero.
  if (shnum * shentsize > file.size() || shoff > file.size() - shnum * shentsize) return ElfResult::damaged;

  if (!header(shstrndx)) return ElfResult::damaged;
  const std::uint64_t names_off = f_offset(), names_size = f_size();
  if (names_size > kMaxNameTable || f_type() == kShtNobits) return ElfResult::damaged;
  std::vector<std::uint8_t> names;
  if (!file.read_vector(names_off, names_size, names)) return ElfResult::damaged;

  // Section 0 is reserved and never a match.
  for (std::uint64_t i = 1; i < shnum; ++i) {
    if (!header(i)) return ElfResult::damaged;
    const std::uint64_t n = f_name();
    if (n >= names.size()) continue;
    const char* s = reinterpret_cast<const char*>(names.data() + n);
    const std::size_t max = names.size() - n;
    const std::size_t len = strnlen(s, max);
    // len == max means the name runs to the end of the table without a null. With the 7 bytes
    // "\0.rsrc\0" and n = 1, max is 6 and len is 5, a match.
    if (len == max || std::string_view(s, len) != name) continue;
    if (f_type() == kShtNobits) continue;
    const std::uint64_t off = f_offset(), size = f_size();
    if (off > file.size() || size > file.size() - off) return ElfResult::damaged;
    found = FileRange{off, size};
    return ElfResult::ok;
  }
  return ElfResult::ok;
}

}  // namespace lumatap::rsrc
