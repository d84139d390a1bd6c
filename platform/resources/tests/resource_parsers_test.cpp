// The three readers of outside bytes (.res streams, PE resource directories,
// ELF section tables) on small hand-built files, sound and damaged, and the
// language choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "resources/elf_section.h"
#include "resources/pe_resources.h"
#include "resources/res_format.h"
#include "resources/resources.h"
#include "temp_dir.h"

namespace {

using namespace lumatap::rsrc;
using Bytes = std::vector<std::uint8_t>;

// Grows the buffer when the field reaches past its end, so put16(b, b.size(), v) appends two
// bytes, while a write inside leaves the length alone. The low byte goes first, as in all the
// formats built here.
void put16(Bytes& b, std::size_t at, std::uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = v & 0xFF, b[at + 1] = (v >> 8) & 0xFF;
}
// Low half first: 0x12345678 is stored as 78 56 34 12.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}
void put64(Bytes& b, std::size_t at, std::uint64_t v) {
  put32(b, at, static_cast<std::uint32_t>(v));
  put32(b, at + 4, static_cast<std::uint32_t>(v >> 32));
}
std::string text(std::span<const std::uint8_t> s) { return {s.begin(), s.end()}; }

// ---- language choice ----

TEST(LanguageChoice, FollowsThePlatformOrder) {
  // A LANGID keeps the primary language in its low ten bits and the region above them: 0x0C07 &
  // 0x3FF is 0x07, so it falls back to 0x0007 where that copy exists. The available ids must be
  // ascending, because the last resort is the first of them.
  struct Case {
    std::vector<LANGID> available;
    LANGID wanted;
    std::optional<LANGID> chosen;
  };
  const Case cases[] = {
      {{0x0007, 0x0409, 0x0411}, 0x0407, 0x0007},  // region-free copy serves every region
      {{0x0007, 0x0409, 0x0411}, 0x0C07, 0x0007},
      {{0x0007, 0x0409, 0x0411}, 0x0411, 0x0411},
      {{0x0007, 0x0409, 0x0411}, 0x0419, 0x0409},  // unknown: English
      {{0x0007, 0x0409, 0x0411}, 0x0009, 0x0409},
      {{0x0407, 0x0C07}, 0x0C07, 0x0C07},  // exact beats the first
      {{0x0407, 0x0C07}, 0x0807, 0x0407},  // no neutral copy, no English: the first
      {{0x0007, 0x0411}, 0x040C, 0x0007},
      {{0x0000, 0x0407}, 0x0409, 0x0000},
      {{}, 0x0409, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wanted);
    EXPECT_EQ(lumatap::choose_language(c.available, c.wanted), c.chosen);
  }
}

// ---- .res streams ----

void append_id(Bytes& b, const std::u16string& name, WORD id) {
  // An empty name selects the id form: the marker 0xFFFF, then the id, so id 23 gives FF FF 17 00.
  // A name is written as its UTF-16 units and a closing zero.
  if (name.empty()) {
    put16(b, b.size(), 0xFFFF);
    put16(b, b.size(), id);
  } else {
    for (char16_t c : name) put16(b, b.size(), c);
    put16(b, b.size(), 0);
  }
}
Bytes res_entry(const std::u16string& type_name, WORD type, const std::u16string& name, WORD id, LANGID lang,
                const std::string& data) {
  // The two size fields come first in the entry but are known last, so their eight bytes are
  // reserved here and filled in once the header is complete.
  Bytes h(8);
  append_id(h, type_name, type);
  append_id(h, name, id);
  while (h.size() % 4) h.push_back(0);
  std::size_t fixed = h.size();
  h.resize(fixed + 16);
  put16(h, fixed + 4, 0x1030);
  put16(h, fixed + 6, lang);
  // The data size leaves out the padding: "<html>" says 6 but takes up 8 bytes.
  put32(h, 0, static_cast<std::uint32_t>(data.size()));
  // Must be taken before the data is added, as it counts the header alone. With two ids that is 8
  // + 4 + 4 + 16 = 32.
  put32(h, 4, static_cast<std::uint32_t>(h.size()));
  h.insert(h.end(), data.begin(), data.end());
  while (h.size() % 4) h.push_back(0);
  return h;
}
Bytes res_stream(std::initializer_list<Bytes> entries) {
  // A .res stream opens with an empty entry of type 0 and name 0, 32 bytes long. The parser has to
  // pass over it without reporting it.
  Bytes b = res_entry(u"", 0, u"", 0, 0, "");
  for (const auto& e : entries) b.insert(b.end(), e.begin(), e.end());
  return b;
}

// Four entries go in, counting the empty opening one, and three come out. ResId compares names
// without regard to case, while stored_name keeps the spelling of the stream. An entry without
// data is still an entry.
TEST(ResStream, ReadsIdsNamesLanguagesAndData) {
  Bytes b =
      res_stream({res_entry(u"", 23, u"Default.htm", 0, 0x0409, "<html>"),
                  res_entry(u"MyType", 0, u"", 7, 0x0007, "abc"), res_entry(u"", 6, u"", 7, 0x0411, "")});
  std::vector<Entry> out;
  ASSERT_TRUE(parse_res(b, out));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].type, ResId::of_id(23));
  EXPECT_EQ(out[0].name, ResId::of_name(u"DEFAULT.HTM"));
  EXPECT_EQ(out[0].stored_name, u"Default.htm");
  EXPECT_EQ(out[0].language, 0x0409);
  EXPECT_EQ(text(out[0].data), "<html>");
  EXPECT_EQ(out[1].type, ResId::of_name(u"mytype"));
  EXPECT_EQ(out[1].name, ResId::of_id(7));
  EXPECT_EQ(text(out[1].data), "abc");
  EXPECT_TRUE(out[2].data.empty());
}

// The second stream brings its own empty opening entry, which now lies in the middle of the bytes
// and must be skipped there too. Linkers join sections of the same name in this way.
TEST(ResStream, JoinedStreamsAndPadding) {
  Bytes one = res_stream({res_entry(u"", 10, u"", 1, 0x0409, "one")});
  Bytes two = res_stream({res_entry(u"", 10, u"", 2, 0x0409, "two!")});
  Bytes joined = one;
  joined.insert(joined.end(), two.begin(), two.end());
  joined.insert(joined.end(), 12, 0);  // section padding
  std::vector<Entry> out;
  ASSERT_TRUE(parse_res(joined, out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(text(out[1].data), "two!");
  std::vector<Entry> none;
  EXPECT_TRUE(parse_res({}, none));
  EXPECT_TRUE(none.empty());
}

TEST(ResStream, DamagedStreamsFailWithoutEntries) {
  const Bytes good = res_stream({res_entry(u"", 10, u"NAME", 0, 0x0409, "payload")});
  // From here the data size is at 32, the header size at 36 and the type at 40.
  const std::size_t second = 32;  // where the real entry's header starts
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // Patches a copy, so each case differs from the good stream in one field only.
  auto with = [&](std::size_t at, std::uint32_t v) {
    Bytes b = good;
    put32(b, at, v);
    return b;
  };
  Bytes garbage_tail = good;
  garbage_tail.push_back(1);
  Bytes unterminated = good;
  // Starts at the type, whose 0xFFFF marker is lost as well, so it reads as a string that runs to
  // the end of the stream.
  for (std::size_t i = second + 8; i < unterminated.size(); ++i)
    unterminated[i] = 'A';  // no zero after the name
  // The huge size is about overflow: 0xFFFFFFF0 plus the 40-byte header is 0x18 in 32 bits, which
  // would seem to fit the 80-byte stream.
  const Case cases[] = {
      {"data past the end", with(second, 1000)},      {"header past the end", with(second + 4, 1000)},
      {"header too small", with(second + 4, 12)},     {"huge sizes", with(second, 0xFFFFFFF0u)},
      {"garbage after the last entry", garbage_tail}, {"name without its zero", unterminated},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Entry> out;
    EXPECT_FALSE(parse_res(c.bytes, out));
    EXPECT_TRUE(out.empty());
  }
  // A cut stream fails, or holds whole entries only (zero bytes before the
  // first header, or only the last entry's alignment missing).
  for (std::size_t n = 0; n < good.size(); ++n) {
    std::vector<Entry> out;
    Bytes cut(good.begin(), good.begin() + n);
    // The stream is 32 bytes, a 40-byte header, 7 bytes of data and 1 of padding. A cut at 79
    // still holds the payload; cuts from 33 to 78 have to fail, since success without entries is
    // accepted only up to 32.
    if (!parse_res(cut, out)) continue;
    if (out.empty()) {
      EXPECT_LE(n, second) << n;
    } else {
      ASSERT_EQ(out.size(), 1u) << n;
      EXPECT_EQ(text(out[0].data), "payload") << n;
    }
  }
}

// ---- PE resource directories ----

// A directory of one resource: type 10, name "Hello", language 0x0409, data
// "DATA". Offsets: root 0x00, names 0x18, languages 0x30, data entry 0x48,
// data 0x60, name string 0x80.
constexpr std::uint32_t kRsrcRva = 0x3000;
// Three levels of directories lead to the data: type, name, language. Each has a 16-byte header,
// with the count of named entries at 0x0C and of ids at 0x0E, and then 8 bytes per entry, so one
// with a single entry takes 0x18 bytes. The high bit of an entry's second word marks a further
// directory; without it the offset leads to a data entry. In the first word it marks the offset of
// a name string.
Bytes sample_directory() {
  Bytes d(0x90);
  put16(d, 0x0E, 1);
  put32(d, 0x10, 10);
  put32(d, 0x14, 0x80000000u | 0x18);
  put16(d, 0x18 + 0x0C, 1);  // one named entry
  put32(d, 0x18 + 0x10, 0x80000000u | 0x80);
  put32(d, 0x18 + 0x14, 0x80000000u | 0x30);
  put16(d, 0x30 + 0x0E, 1);
  put32(d, 0x30 + 0x10, 0x0409);
  put32(d, 0x30 + 0x14, 0x48);
  // A data entry holds an address in the loaded image, so the section's own address is added; the
  // offsets above count from the start of the directory.
  put32(d, 0x48, kRsrcRva + 0x60);
  put32(d, 0x4C, 4);
  std::memcpy(&d[0x60], "DATA", 4);
  // The string has its length in UTF-16 units in front and no closing zero.
  put16(d, 0x80, 5);
  for (int i = 0; i < 5; ++i) put16(d, 0x82 + i * 2, "Hello"[i]);
  return d;
}

// Sections after .rsrc: where they say their bytes are, whatever the file holds.
struct MoreSection {
  std::uint32_t rva, raw_offset, raw_size;
};

// The file: headers, `rsrc` at 0x200 as section .rsrc, then `tail`.
Bytes make_pe(bool plus, const Bytes& rsrc, std::uint32_t dir_rva = kRsrcRva,
              const std::vector<MoreSection>& more = {}, const Bytes& tail = {}) {
  // The word at 0x3C points to the signature at 0x40. The 20-byte file header follows it, so the
  // optional header starts at 0x40 + 4 + 20 = 0x58.
  Bytes f(0x200);
  f[0] = 'M', f[1] = 'Z';
  put32(f, 0x3C, 0x40);
  put32(f, 0x40, 0x00004550);
  put16(f, 0x44, plus ? 0x8664 : 0x014C);
  put16(f, 0x46, static_cast<std::uint32_t>(1 + more.size()));
  // PE32+ has 16 more bytes ahead of its data directories, hence the pairs of offsets. The section
  // table starts at 0x138 for PE32 and at 0x148 for PE32+.
  const std::uint32_t opt_size = plus ? 240 : 224;
  put16(f, 0x54, opt_size);
  const std::size_t opt = 0x58;
  put16(f, opt, plus ? 0x20B : 0x10B);
  put32(f, opt + (plus ? 108 : 92), 16);
  const std::size_t dirs = opt + (plus ? 112 : 96);
  // The resource directory is number 2 in the table, at 8 bytes each. Address 0 means that the
  // program has no resources; an address that no section covers is damage.
  put32(f, dirs + 16, dir_rva);
  put32(f, dirs + 20, static_cast<std::uint32_t>(rsrc.size()));
  const std::size_t sec = opt + opt_size;
  std::memcpy(&f[sec], ".rsrc", 5);
  put32(f, sec + 8, static_cast<std::uint32_t>(rsrc.size()));
  put32(f, sec + 12, kRsrcRva);
  put32(f, sec + 16, static_cast<std::uint32_t>(rsrc.size()));
  put32(f, sec + 20, 0x200);
  for (std::size_t i = 0; i < more.size(); ++i) {
    const std::size_t at = sec + 40 * (i + 1);
    put32(f, at + 8, more[i].raw_size);
    put32(f, at + 12, more[i].rva);
    put32(f, at + 16, more[i].raw_size);
    put32(f, at + 20, more[i].raw_offset);
  }
  // In a PE32+ file .rsrc and three more sections end at 0x1E8 and fit; a fifth section would end
  // at 0x210 and be cut off here.
  f.resize(0x200);  // the section table must stay inside the headers
  f.insert(f.end(), rsrc.begin(), rsrc.end());
  f.insert(f.end(), tail.begin(), tail.end());
  return f;
}

// Callers pass temporary files that are gone when the entries are checked, so the entries' data
// has to live in what `out` owns.
PeResult read(const Bytes& file, PeResources& out) {
  SpanReader reader(file);
  return read_pe_resources(reader, out);
}

TEST(PeResources, ReadsPe32AndPe32Plus) {
  for (bool plus : {false, true}) {
    SCOPED_TRACE(plus ? "PE32+" : "PE32");
    PeResources out;
    ASSERT_EQ(read(make_pe(plus, sample_directory()), out), PeResult::ok);
    ASSERT_EQ(out.entries.size(), 1u);
    const Entry& e = out.entries[0];
    EXPECT_EQ(e.type, ResId::of_id(10));
    EXPECT_EQ(e.name, ResId::of_name(u"HELLO"));
    EXPECT_EQ(e.stored_name, u"Hello");
    EXPECT_EQ(e.language, 0x0409);
    EXPECT_EQ(text(e.data), "DATA");
  }
  PeResources none;
  EXPECT_EQ(read(make_pe(true, sample_directory(), 0), none), PeResult::ok);  // no resources at all
  EXPECT_TRUE(none.entries.empty());
}

TEST(PeResources, ProgramWithoutResourcesLoadsButFindsNothing) {
  const Bytes pe = make_pe(false, sample_directory(), 0);
  lumatap::test::TempDir dir("pe");
  const std::string path = (dir / "no-resources.exe").string();
  // The stream is a temporary that closes at the end of this statement, so the whole file is
  // written before it is loaded.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(pe.data()), pe.size());
  HMODULE m = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(FindResourceA(m, MAKEINTRESOURCEA(1), RT_RCDATA), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
  // Starts as "x" to show that LoadStringA leaves an empty string behind when it finds nothing.
  char buffer[4] = "x";
  EXPECT_EQ(LoadStringA(m, 1, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_TRUE(FreeLibrary(m));
}

TEST(PeResources, DamagedDirectoriesFail) {
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  };
  // Each case overwrites four bytes of the directory. The write at 0x0C sets the id count to
  // 0xFFFF, whose entries would need 524280 bytes of a 144-byte directory. A name at 0x8F leaves
  // one byte for its two-byte length. The size 0xFFFFFFFF added to address 0x3060 wraps to 0x305F
  // in 32 bits, so that sum alone does not show the overrun.
  const Case cases[] = {
      {"a directory that holds itself", 0x18 + 0x14, 0x80000000u | 0x18},
      {"a language pointing back to the root", 0x30 + 0x14, 0x80000000u | 0x00},
      {"data where a directory belongs", 0x14, 0x48},
      {"directory past the end", 0x14, 0x80000000u | 0x7FFF0000u},
      {"more entries than bytes", 0x0C, 0xFFFF0000u},
      {"name string past the end", 0x18 + 0x10, 0x80000000u | 0x8F},
      {"data outside every section", 0x48, 0x9000},
      {"data running past its section", 0x4C, 0x1000},
      {"huge data size", 0x4C, 0xFFFFFFFFu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes d = sample_directory();
    put32(d, c.at, c.value);
    PeResources out;
    EXPECT_EQ(read(make_pe(true, d), out), PeResult::damaged);
    EXPECT_TRUE(out.entries.empty());
  }
  PeResources out;
  EXPECT_EQ(read(make_pe(false, sample_directory(), 0x7000), out), PeResult::damaged);  // no section holds it
  Bytes not_pe = {'E', 'L'};
  EXPECT_EQ(read(not_pe, out), PeResult::not_pe);
  const Bytes good = make_pe(false, sample_directory());
  // The resource section runs to the last byte of the file, so every shorter prefix lacks part of
  // it. Both not_pe and damaged are accepted.
  for (std::size_t n = 2; n < good.size(); ++n)
    EXPECT_NE(read(Bytes(good.begin(), good.begin() + n), out), PeResult::ok) << n;
}

// One type and name whose languages take turns among data entries at the end
// of the directory, one for each of `data_rvas`, each of `size` bytes.
Bytes shared_data_directory(const std::vector<std::uint32_t>& data_rvas, std::uint32_t languages,
                            std::uint32_t size) {
  // The data entries follow the language table: 0x30 + 16 + 8 * 1000 = 8064 for 1000 languages.
  // The count has to fit 16 bits, and data_rvas must not be empty, since its size is the divisor
  // below.
  const std::uint32_t leaves = 0x30 + 16 + 8 * languages;
  Bytes d(leaves + 16 * data_rvas.size());
  put16(d, 0x0E, 1);
  put32(d, 0x10, 10);
  put32(d, 0x14, 0x80000000u | 0x18);
  put16(d, 0x18 + 0x0E, 1);
  put32(d, 0x18 + 0x10, 1);
  put32(d, 0x18 + 0x14, 0x80000000u | 0x30);
  put16(d, 0x30 + 0x0E, languages);
  for (std::uint32_t i = 0; i < languages; ++i) {
    put32(d, 0x40 + 8 * i, i + 1);
    put32(d, 0x44 + 8 * i, leaves + 16 * static_cast<std::uint32_t>(i % data_rvas.size()));
  }
  for (std::size_t i = 0; i < data_rvas.size(); ++i) {
    put32(d, leaves + 16 * i, data_rvas[i]);
    put32(d, leaves + 16 * i + 4, size);
  }
  return d;
}

// Adds up the buffers, not the entry sizes, because many entries can point into one buffer.
std::size_t bytes_held(const PeResources& r) {
  std::size_t n = 0;
  for (const auto& s : r.storage) n += s.size();
  return n;
}

// Data outside the resource section is read from its own section, once for
// all the entries that share it; what the reader holds stays within the
// file's size.
TEST(PeResources, DataInAnotherSectionIsReadOnceForAllItsEntries) {
  // A copy for each entry would come to 1000 * 8192 = 8192000 bytes; the file has 512 + 8080 +
  // 8192 = 16784.
  constexpr std::uint32_t kDataRva = 0x8000, kLanguages = 1000, kSize = 0x2000;
  Bytes payload(kSize);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
  auto with_data = [&](const Bytes& d) {
    // The payload is the tail of the file, right behind the directory, so its offset depends on
    // the directory's size.
    const auto data_at = static_cast<std::uint32_t>(0x200 + d.size());
    return make_pe(true, d, kRsrcRva, {{kDataRva, data_at, kSize}}, payload);
  };

  const Bytes file = with_data(shared_data_directory({kDataRva}, kLanguages, kSize));
  PeResources out;
  ASSERT_EQ(read(file, out), PeResult::ok);
  ASSERT_EQ(out.entries.size(), kLanguages);
  for (const Entry& e : out.entries) ASSERT_TRUE(std::ranges::equal(e.data, payload)) << e.language;
  EXPECT_LE(bytes_held(out), file.size());

  // Entries whose data overlap, each a little further on, would add up to
  // many times the file: refused as damaged.
  std::vector<std::uint32_t> staggered;
  // Each range is valid by itself: the last ends at 0x900F, inside a section that ends at 0xA000.
  // Only the total gives them away, 16 * 4096 = 65536 bytes from a file of 9152.
  for (std::uint32_t i = 0; i < 16; ++i) staggered.push_back(kDataRva + i);
  EXPECT_EQ(read(with_data(shared_data_directory(staggered, 16, kSize / 2)), out), PeResult::damaged);
  // `out` still held the 1000 entries of the first read, so a failed read has to clear them.
  EXPECT_TRUE(out.entries.empty());
}

// ---- ELF section tables ----

// Sections: null, .shstrtab, .rsrc (holding `rsrc`), .bss named .rsrc too.
Bytes make_elf(bool is64, const Bytes& rsrc = {'R', 'S', 'R', 'C'}) {
  const std::size_t eh = is64 ? 64 : 52, ent = is64 ? 64 : 40;
  Bytes f(eh);
  // Byte 4 is the class, 1 for 32-bit and 2 for 64-bit; byte 5 is the byte order, 1 for
  // little-endian.
  f[0] = 0x7F, f[1] = 'E', f[2] = 'L', f[3] = 'F', f[4] = is64 ? 2 : 1, f[5] = 1, f[6] = 1;
  // The length is given because the text holds zero bytes and would otherwise end at the first.
  // Sections refer to names by offset: .shstrtab is at 1, .rsrc at 11.
  const std::string names("\0.shstrtab\0.rsrc\0", 17);
  const std::size_t names_at = f.size();
  f.insert(f.end(), names.begin(), names.end());
  const std::size_t data_at = f.size();
  f.insert(f.end(), rsrc.begin(), rsrc.end());
  while (f.size() % 8) f.push_back(0);
  const std::size_t table = f.size();
  f.resize(table + 4 * ent);
  // The class changes the width and the place of the offset and size, but not of name and type.
  // Entry 0 is never written and stays zero, as ELF requires.
  auto section = [&](int i, std::uint32_t name, std::uint32_t type, std::uint64_t off, std::uint64_t size) {
    const std::size_t s = table + i * ent;
    put32(f, s, name);
    put32(f, s + 4, type);
    if (is64) {
      put64(f, s + 0x18, off);
      put64(f, s + 0x20, size);
    } else {
      put32(f, s + 0x10, static_cast<std::uint32_t>(off));
      put32(f, s + 0x14, static_cast<std::uint32_t>(size));
    }
  };
  section(1, 1, 3, names_at, names.size());
  // It stands ahead of the real section, so a search that stops at the first matching name would
  // return offset 0, the ELF header.
  section(2, 11, 8, 0, 100);  // a .rsrc without file bytes is not the one
  section(3, 11, 1, data_at, rsrc.size());
  if (is64) {
    put64(f, 0x28, table);
    put16(f, 0x3A, ent), put16(f, 0x3C, 4), put16(f, 0x3E, 1);
  } else {
    put32(f, 0x20, static_cast<std::uint32_t>(table));
    put16(f, 0x2E, ent), put16(f, 0x30, 4), put16(f, 0x32, 1);
  }
  return f;
}

TEST(ElfSections, FindsTheSectionIn32And64BitFiles) {
  for (bool is64 : {false, true}) {
    SCOPED_TRACE(is64);
    Bytes f = make_elf(is64);
    SpanReader reader(f);
    std::optional<FileRange> range;
    ASSERT_EQ(find_elf_section(reader, ".rsrc", range), ElfResult::ok);
    ASSERT_TRUE(range);
    EXPECT_EQ(text(std::span(f).subspan(range->offset, range->size)), "RSRC");
    // A missing section is not an error: the result is ok, and the range left over from the call
    // before has to be emptied.
    EXPECT_EQ(find_elf_section(reader, ".text", range), ElfResult::ok);
    EXPECT_FALSE(range);
  }
}

TEST(ElfSections, DamagedTablesFail) {
  struct Case {
    const char* what;
    std::size_t at;  // in the 64-bit file
    std::uint64_t value;
    int width;
  };
  const std::size_t table = 88;  // 64 + 17 + 4, aligned to 8
  // Offsets up to 0x3E are fields of the ELF header; the later ones lie in the section table, 64
  // bytes per entry. 65535 sections would need 4194240 bytes of a 344-byte file, and name table
  // index 9 is beyond the four sections.
  const Case cases[] = {
      {"table past the end", 0x28, 0xFFFFFFFFFFFF0000ull, 8},
      {"more sections than bytes", 0x3C, 0xFFFF, 2},
      {"name table index out of range", 0x3E, 9, 2},
      {"entries too small", 0x3A, 16, 2},
      {"name table past the end", table + 64 + 0x18, 0xFFFFFFFF, 8},
      {"section bytes past the end", table + 3 * 64 + 0x20, 0x100000, 8},
      {"big-endian", 5, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes f = make_elf(true);
    // Writes just `width` bytes, low byte first, so that neighbours such as the section count and
    // the name table index keep their values.
    for (int i = 0; i < c.width; ++i) f[c.at + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
    SpanReader reader(f);
    std::optional<FileRange> range;
    EXPECT_EQ(find_elf_section(reader, ".rsrc", range), ElfResult::damaged);
  }
  const Bytes good = make_elf(true);
  // The section table is the last thing in the file, so every shorter prefix cuts into it.
  for (std::size_t n = 0; n < good.size(); ++n) {
    Bytes cut(good.begin(), good.begin() + n);
    SpanReader reader(cut);
    std::optional<FileRange> range;
    EXPECT_NE(find_elf_section(reader, ".rsrc", range), ElfResult::ok) << n;
  }
}

// ---- group icons ----

// A group naming one image many times holds it once; a copy for each naming
// would let a small module ask for gigabytes.
TEST(GroupIcons, AnImageNamedManyTimesIsCopiedOnce) {
  constexpr std::size_t kNamings = 500;
  const std::string image(0x1000, '\x5A');
  // A 6-byte header and 14 bytes per naming, 7006 in all. The count 500 is 0x1F4, stored as F4 01.
  std::string group(6 + 14 * kNamings, '\0');
  group[2] = 1;  // icons
  group[4] = static_cast<char>(kNamings & 0xFF), group[5] = static_cast<char>(kNamings >> 8);
  for (std::size_t i = 0; i < kNamings; ++i) {
    // Bytes 0 and 1 of an entry are width and height, byte 12 starts the image id. The entry's
    // size field stays zero, so the 4096 bytes expected below have to come from the icon resource
    // itself.
    group[6 + 14 * i] = group[7 + 14 * i] = 32;
    group[18 + 14 * i] = 1;  // image id 1
  }
  // In an ELF module .rsrc holds a .res stream, not a PE directory.
  const Bytes elf = make_elf(true, res_stream({res_entry(u"", 3, u"", 1, 0x0409, image),
                                               res_entry(u"", 14, u"", 1, 0x0409, group)}));
  lumatap::test::TempDir dir("elf");
  const std::string path = (dir / "one-image-many-times.so").string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(elf.data()), elf.size());
  HMODULE m = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(m, nullptr);
  HICON icon = LoadIconA(m, MAKEINTRESOURCEA(1));
  ASSERT_NE(icon, nullptr);
  const auto* images = lumatap::icon_images(icon);
  ASSERT_NE(images, nullptr);
  // A copy for each naming would hold 500 * 4096 = 2048000 bytes.
  ASSERT_EQ(images->size(), 1u);
  EXPECT_EQ(images->front().bytes.size(), image.size());
  EXPECT_TRUE(FreeLibrary(m));
}

}  // namespace
