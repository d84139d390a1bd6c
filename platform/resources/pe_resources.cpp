/*
 * Turns the resource directory of a PE file into a flat list of entries whose data spans point
 * into buffers held by the result. The headers lead to the section table, which maps the
 * directory's address to file bytes; the rest of that section is loaded once. A recursive walk
 * over that buffer then descends from types to names to languages and adds one entry per leaf.
 * Offsets and sizes come from the file, so they are checked against the buffer or the file before
 * use, and a failed walk empties the result.
 */
#include "resources/pe_resources.h"

#include <map>
#include <set>
#include <utility>

namespace lumatap::rsrc {

namespace {

std::uint32_t u32(const std::uint8_t* p) {
  // The top byte is widened to unsigned first, because shifting a promoted int by 24 could reach
  // its sign bit.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

struct Section {
  std::uint32_t va = 0, virtual_size = 0, raw_size = 0, raw_offset = 0;
  // The larger size decides which addresses belong to the section. Addresses beyond raw_size have
  // no file bytes, so users of this match must still compare with raw_size.
  std::uint32_t span() const { return virtual_size > raw_size ? virtual_size : raw_size; }
};

// Bounds the total number of leaves, since many small leaf records may describe the same data.
constexpr std::size_t kMaxEntries = 1u << 18;
constexpr std::uint32_t kMaxNameChars = 1024;

class DirectoryWalker {
 public:
  DirectoryWalker(std::span<const std::uint8_t> dir, std::uint32_t dir_rva,
                  const std::vector<Section>& sections, const ByteReader& file, PeResources& out)
      : dir_(dir), dir_rva_(dir_rva), sections_(sections), file_(file), out_(out), budget_(file.size()) {}

  // level 0: types, 1: names, 2: languages, whose entries point at data.
  bool walk(std::uint32_t offset, int level, const ResId& type, const ResId& name,
            const std::u16string& stored) {
    // Offsets are remembered across the whole walk, so each directory is expanded at most once and
    // total work stays tied to the buffer's size.
    if (!visited_.insert(offset).second) return false;  // a loop or a shared directory
    if (offset > dir_.size() || dir_.size() - offset < 16) return false;
    const std::uint8_t* d = dir_.data() + offset;
    const std::uint64_t count = std::uint64_t{u16(d + 12)} + u16(d + 14);
    // Entries are 8 bytes each and follow the 16-byte header. With 40 bytes left from offset, 24
    // remain for entries: a count of 3 passes and 4 fails.
    if (count * 8 > dir_.size() - offset - 16) return false;
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint8_t* e = d + 16 + i * 8;
      const std::uint32_t name_field = u32(e), target = u32(e + 4);
      ResId id;
      std::u16string text;
      // The high bit marks a string name, with the low 31 bits as its offset from the directory's
      // start; otherwise the low 16 bits are an id.
      if (name_field & 0x80000000u) {
        if (!read_name(name_field & 0x7FFFFFFFu, text)) return false;
        id = ResId::of_name(text);
      } else {
        id = ResId::of_id(static_cast<WORD>(name_field & 0xFFFF));
      }
      const bool is_dir = target & 0x80000000u;
      if (is_dir != (level < 2)) return false;  // too deep or too shallow
      const std::uint32_t at = target & 0x7FFFFFFFu;
      // Level 1 hands down both the folded id used for comparison and the text as stored, which is
      // empty for numeric names. At level 2 the id is the language.
      bool ok = level == 0   ? walk(at, 1, id, {}, {})
                : level == 1 ? walk(at, 2, type, id, text)
                             : add_leaf(at, type, name, static_cast<LANGID>(id.id), stored);
      if (!ok) return false;
    }
    return true;
  }

 private:
  bool read_name(std::uint32_t offset, std::u16string& text) {
    if (offset > dir_.size() || dir_.size() - offset < 2) return false;
    const std::uint32_t len = u16(dir_.data() + offset);
    // Halving the remaining bytes compares whole UTF-16 units, after the 2-byte length.
    if (len > kMaxNameChars || (dir_.size() - offset - 2) / 2 < len) return false;
    text.resize(len);
    for (std::uint32_t i = 0; i < len; ++i) text[i] = u16(dir_.data() + offset + 2 + i * 2);
    return true;
  }

  bool add_leaf(std::uint32_t offset, const ResId& type, const ResId& name, LANGID lang,
                const std::u16string& stored) {
    if (out_.entries.size() >= kMaxEntries) return false;
    if (offset > dir_.size() || dir_.size() - offset < 16) return false;
    const std::uint32_t rva = u32(dir_.data() + offset), size = u32(dir_.data() + offset + 4);
    Entry e{type, name, lang, {}, stored};
    // Data normally lies in the resource section itself, after the directory.
    if (rva >= dir_rva_ && rva - dir_rva_ <= dir_.size() && size <= dir_.size() - (rva - dir_rva_)) {
      // For example, with dir_rva_ 0x4000 and a 0x600-byte buffer, rva 0x4200 and size 0x100 give
      // the 0x100 bytes at 0x200, with no copy.
      e.data = dir_.subspan(rva - dir_rva_, size);
    } else {
      const Section* s = section_of(rva);
      if (!s) return false;
      const std::uint64_t in = rva - s->va;
      if (in > s->raw_size || size > s->raw_size - in) return false;
      // The sum is made in 64 bits because raw_offset and in can each be close to 4 GiB.
      const std::span<const std::uint8_t>* bytes = file_bytes(std::uint64_t{s->raw_offset} + in, size);
      if (!bytes) return false;
      e.data = *bytes;
    }
    out_.entries.push_back(std::move(e));
    return true;
  }

  // A leaf's bytes from the file, read once however many leaves share them.
  // Copies of ranges that overlap would still add up, so all of them
  // together may not exceed the file's size: a small file cannot ask for
  // gigabytes.
  const std::span<const std::uint8_t>* file_bytes(std::uint64_t offset, std::uint32_t size) {
    const auto key = std::make_pair(offset, size);
    if (auto it = copies_.find(key); it != copies_.end()) return &it->second;
    if (size > budget_) return nullptr;
    budget_ -= size;
    // Growing storage moves the inner vectors but not their heap buffers, so spans taken earlier
    // stay valid. The reference buf itself holds only until the next emplace_back.
    auto& buf = out_.storage.emplace_back();
    if (!file_.read_vector(offset, size, buf)) return nullptr;
    return &copies_.emplace(key, std::span<const std::uint8_t>(buf)).first->second;
  }

  const Section* section_of(std::uint32_t rva) const {
    for (const auto& s : sections_)
      if (rva >= s.va && rva - s.va < s.span()) return &s;
    return nullptr;
  }

  std::span<const std::uint8_t> dir_;
  std::uint32_t dir_rva_;
  const std::vector<Section>& sections_;
  const ByteReader& file_;
  PeResources& out_;
  std::set<std::uint32_t> visited_;
  std::map<std::pair<std::uint64_t, std::uint32_t>, std::span<const std::uint8_t>> copies_;
  std::uint64_t budget_;  // bytes still allowed for copies out of the file
};

}  // namespace

PeResult read_pe_resources(const ByteReader& file, PeResources& out) {
  out = {};
  std::uint8_t mz[64];
  // Two bytes are read first so that a short file starting with MZ counts as damaged, while other
  // content is not_pe.
  if (!file.read(0, mz, 2) || mz[0] != 'M' || mz[1] != 'Z') return PeResult::not_pe;
  if (!file.read(0, mz, 64)) return PeResult::damaged;
  const std::uint32_t pe = u32(mz + 0x3C);
  std::uint8_t hdr[24];
  if (!file.read(pe, hdr, 24) || u32(hdr) != 0x00004550u) return PeResult::damaged;
  const std::uint16_t nsections = u16(hdr + 6), opt_size = u16(hdr + 20);

  std::vector<std::uint8_t> opt;
  if (!file.read_vector(std::uint64_t{pe} + 24, opt_size, opt) || opt.size() < 2) return PeResult::damaged;
  const std::uint16_t magic = u16(opt.data());
  // The two header formats differ in field widths, so the directory count and the directory array
  // sit 16 bytes further on in PE32+.
  std::size_t count_at, dirs_at;
  if (magic == 0x10B) {
    count_at = 92, dirs_at = 96;
  } else if (magic == 0x20B) {
    count_at = 108, dirs_at = 112;
  } else {
    return PeResult::damaged;
  }
  if (opt.size() < count_at + 4) return PeResult::damaged;
  const std::uint32_t ndirs = u32(opt.data() + count_at);
  // The resource directory is data directory 2.
  if (ndirs < 3 || opt.size() < dirs_at + 3 * 8) return PeResult::ok;
  // Each data directory is 8 bytes, an address then a size, so index 2 starts at 16.
  const std::uint32_t dir_rva = u32(opt.data() + dirs_at + 16), dir_size = u32(opt.data() + dirs_at + 20);
  if (dir_rva == 0) return PeResult::ok;

  std::vector<Section> sections(nsections);
  const std::uint64_t table = std::uint64_t{pe} + 24 + opt_size;
  for (std::uint16_t i = 0; i < nsections; ++i) {
    std::uint8_t s[40];
    if (!file.read(table + i * 40u, s, 40)) return PeResult::damaged;
    sections[i] = Section{u32(s + 12), u32(s + 8), u32(s + 16), u32(s + 20)};
  }
  const Section* home = nullptr;
  for (const auto& s : sections)
    if (dir_rva >= s.va && dir_rva - s.va < s.span()) home = &s;
  if (!home) return PeResult::damaged;
  // The directory and the data after it, as far as the section's file bytes go.
  const std::uint32_t in = dir_rva - home->va;
  // An address past raw_size lies in the section's memory but has no bytes in the file. The
  // declared size is used just to reject zero.
  if (in >= home->raw_size || dir_size == 0) return PeResult::damaged;
  auto& bytes = out.storage.emplace_back();
  if (!file.read_vector(std::uint64_t{home->raw_offset} + in, home->raw_size - in, bytes))
    return PeResult::damaged;

  // The walker takes a span of the buffer by value, which matters because it appends to
  // out.storage, where the reference bytes would not survive a reallocation.
  DirectoryWalker walker(bytes, dir_rva, sections, file, out);
  if (!walker.walk(0, 0, {}, {}, {})) {
    out = {};
    return PeResult::damaged;
  }
  return PeResult::ok;
}

}  // namespace lumatap::rsrc
