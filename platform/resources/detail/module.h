// Modules as the layer keeps them: the resources of one file, read once.
// Internal to the layer; programs use resources.h.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "resources/module_reader.h"
#include "resources/resource_lookup.h"

namespace lumatap::rsrc {

struct Module {
  std::string unix_path;
  std::vector<std::vector<std::uint8_t>> storage;  // bytes the entries point into
  Table table;
};

// Reads the resources of an ELF file's .rsrc section or a PE file's resource
// directory. On failure returns nullptr and sets error (ERROR_BAD_FORMAT for
// a file that is neither, or is damaged).
std::unique_ptr<Module> load_module(const ByteReader& file, std::uint32_t& error);

// The module behind a handle (nullptr: the running program), or nullptr with
// the last error set when the handle is not a live module.
const Module* module_of(HMODULE handle);

// A type or name argument of the A functions; false for a string that cannot
// be converted.
bool res_id_from_arg(LPCSTR arg, ResId& out);

// Drops the icons cached for a module that is being freed (their handles stay valid).
void forget_icons(const Module* module);

}  // namespace lumatap::rsrc
