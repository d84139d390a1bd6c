// Finding a named section in an ELF file (32 or 64 bit, little endian) through
// its section header table. Internal to the layer.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "resources/module_reader.h"

namespace lumatap::rsrc {

struct FileRange {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

enum class ElfResult { not_elf, damaged, ok };

// ok with `found` set when the section exists and its bytes lie in the file;
// ok with `found` empty when it does not exist.
ElfResult find_elf_section(const ByteReader& file, std::string_view name, std::optional<FileRange>& found);

}  // namespace lumatap::rsrc
