// An ELF file through the section table reader, then its .rsrc section as a module.
#include <cstdint>
#include <optional>

#include "resources/detail/module.h"
#include "resources/elf_section.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumatap::rsrc::SpanReader file({data, size});
  std::optional<lumatap::rsrc::FileRange> range;
  lumatap::rsrc::find_elf_section(file, ".rsrc", range);
  std::uint32_t error = 0;
  lumatap::rsrc::load_module(file, error);
  return 0;
}
