/*
 * Keeps the table of loaded modules and answers the resource calls from it. A module handle is the
 * address of a Module and a resource handle the address of an Entry in its table, so handles are
 * checked by comparing addresses before anything is read through them. LoadLibraryExA reads a file
 * into a Module and registers it, FreeLibrary removes and deletes it, and the running program is a
 * separate module that is loaded on first use and never freed. Lookups go from module_of through
 * res_id_from_arg to the table, and LoadResource then points straight into the module's bytes.
 */
#include "resources/detail/module.h"

#include <unistd.h>

#include <cstring>
#include <mutex>
#include <set>

#include "base/errors.h"
#include "files/files.h"
#include "files/paths.h"
#include "resources/elf_section.h"
#include "resources/pe_resources.h"
#include "resources/res_format.h"
#include "resources/resources.h"
#include "text/locale.h"
#include "text/text.h"

namespace lumatap::rsrc {

namespace {

// Guards live_modules. FreeLibrary takes the icon lock while holding this one, so code that holds
// the icon lock must not call module_of.
std::mutex registry_mutex;
// Owns its modules through raw pointers: LoadLibraryExA releases them into the set and FreeLibrary
// deletes them. The running program is not in it.
std::set<const Module*> live_modules;

std::string self_exe_path() {
  std::string path(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  // readlink adds no null and returns the length, or -1 on failure, which leaves an empty path.
  path.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return path;
}

// The running program is always a module, with no resources if its file has
// none or they are damaged.
const Module& self_module() {
  // Built once, even with several threads calling, and never deleted, so the program's handle
  // holds until the process ends.
  static const Module* self = [] {
    std::uint32_t error = 0;
    std::string path = self_exe_path();
    std::unique_ptr<Module> m;
    if (auto file = open_file_reader(path, error)) m = load_module(*file, error);
    if (!m) m = std::make_unique<Module>();
    // load_module sees only a reader, so the path is filled in by its callers.
    m->unix_path = path;
    return m.release();
  }();
  return *self;
}

// Upper-cases ASCII letters only, so names compare without regard to case: "/opt/app/demo.exe"
// gives "DEMO.EXE".
std::string base_name(std::string_view path) {
  auto slash = path.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  for (auto& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return name;
}

HMODULE handle_of(const Module* m) { return reinterpret_cast<HMODULE>(const_cast<Module*>(m)); }

// A string id may be a name or "#123".
bool parse_hash_number(std::string_view s, WORD& id) {
  // At most five digits follow the '#', so v cannot overflow. "#65536" passes this test but fails
  // the range check below, and the caller then takes it as a name.
  if (s.size() < 2 || s.size() > 6 || s[0] != '#') return false;
  std::uint32_t v = 0;
  for (char c : s.substr(1)) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (v > 0xFFFF) return false;
  id = static_cast<WORD>(v);
  return true;
}

// Accepts only a pointer inside this module's own entries, so a resource handle from another
// module gives nullptr.
const Entry* entry_of(const Module* m, HRSRC resource) {
  if (!m || !resource) return nullptr;
  const auto& all = m->table.entries();
  auto* e = reinterpret_cast<const Entry*>(resource);
  if (all.empty() || e < all.data() || e >= all.data() + all.size()) return nullptr;
  return e;
}

}  // namespace

std::unique_ptr<Module> load_module(const ByteReader& file, std::uint32_t& error) {
  auto m = std::make_unique<Module>();
  std::optional<FileRange> rsrc;
  switch (find_elf_section(file, ".rsrc", rsrc)) {
    case ElfResult::ok: {
      // An ELF file without the section is a valid module with an empty table, not an error.
      if (!rsrc) return m;
      auto& bytes = m->storage.emplace_back();
      std::vector<Entry> entries;
      if (!file.read_vector(rsrc->offset, rsrc->size, bytes) || !parse_res(bytes, entries)) {
        error = ERROR_BAD_FORMAT;
        return nullptr;
      }
      m->table.assign(std::move(entries));
      return m;
    }
    case ElfResult::damaged:
      error = ERROR_BAD_FORMAT;
      return nullptr;
    case ElfResult::not_elf:
      break;
  }
  PeResources pe;
  if (read_pe_resources(file, pe) != PeResult::ok) {
    error = ERROR_BAD_FORMAT;
    return nullptr;
  }
  // The entries point into these buffers, so the module must take over both.
  m->storage = std::move(pe.storage);
  m->table.assign(std::move(pe.entries));
  return m;
}

const Module* module_of(HMODULE handle) {
  if (!handle) return &self_module();
  auto* m = reinterpret_cast<const Module*>(handle);
  // Tested apart from the set, which does not list the program.
  if (m == &self_module()) return m;
  std::lock_guard lock(registry_mutex);
  // Only the address is compared, so the handle of a freed module is turned down without reading
  // its memory.
  if (live_modules.count(m)) return m;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

bool res_id_from_arg(LPCSTR arg, ResId& out) {
  if (IS_INTRESOURCE(arg)) {
    out = ResId::of_id(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(arg)));
    // A null argument also counts as an integer, namely id 0, and is refused here.
    return arg != nullptr;
  }
  std::string_view s(arg);
  WORD id;
  if (parse_hash_number(s, id)) {
    out = ResId::of_id(id);
    return true;
  }
  bool ascii = true;
  for (char c : s) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  std::u16string wide;
  // Below 0x80 each character has the same value in UTF-16, so the code page matters only for
  // other text.
  if (ascii) {
    wide.assign(s.begin(), s.end());
  } else {
    wide = ansi_to_wide(s);
    if (wide.empty()) return false;
  }
  out = ResId::of_name(std::move(wide));
  return !out.name.empty();
}

}  // namespace lumatap::rsrc

using namespace lumatap::rsrc;

namespace {
// GetModuleFileNameA learns the files of our module handles from here.
std::optional<std::string> module_path(HMODULE handle) {
  const Module* m = module_of(handle);
  if (!m) return std::nullopt;
  return m->unix_path;
}
// The comma expression exists for its side effect: the resolver is registered during static
// initialisation.
const bool module_path_resolver_installed = (lumatap::set_module_path_resolver(module_path), true);
}  // namespace

HMODULE GetModuleHandleA(LPCSTR module_name) {
  const Module& self = self_module();
  if (!module_name) return handle_of(&self);
  std::string want = base_name(module_name);
  // A name without a dot gets the default extension, so "foo" is looked up as "FOO.DLL".
  if (want.find('.') == std::string::npos) want += ".DLL";
  if (want == base_name(self.unix_path)) return handle_of(&self);
  std::lock_guard lock(registry_mutex);
  for (const Module* m : live_modules)
    if (base_name(m->unix_path) == want) return handle_of(m);
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

// Each call reads the file anew and returns a new handle, even for a file already loaded, so each
// handle needs its own FreeLibrary.
HMODULE LoadLibraryExA(LPCSTR file_name, HANDLE reserved, DWORD flags) {
  constexpr DWORD data_flags =
      LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE | LOAD_LIBRARY_AS_IMAGE_RESOURCE;
  if (!file_name || reserved || !(flags & data_flags)) {
    // Running a module's code is not what this layer does.
    SetLastError(file_name && !reserved ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string path;
  if (file_name[0] == '/' && ::access(file_name, F_OK) == 0) {
    path = file_name;  // a Unix path from the layer itself
  } else if (auto unix_path = lumatap::dos_to_unix(file_name)) {
    path = *unix_path;
  } else {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  std::uint32_t error = 0;
  auto file = open_file_reader(path, error);
  std::unique_ptr<Module> m;
  if (file) m = load_module(*file, error);
  if (!m) {
    SetLastError(error);
    return nullptr;
  }
  m->unix_path = path;
  std::lock_guard lock(registry_mutex);
  const Module* raw = m.release();
  live_modules.insert(raw);
  return handle_of(raw);
}

BOOL FreeLibrary(HMODULE module) {
  auto* m = reinterpret_cast<const Module*>(module);
  if (m && m == &self_module()) return TRUE;  // the program itself stays
  std::lock_guard lock(registry_mutex);
  // erase returns how many it removed, so an unknown handle gives 0 and is never deleted.
  if (!m || !live_modules.erase(m)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The icon cache is keyed by module address. Entries left behind could answer for a later module
  // allocated at the same address.
  forget_icons(m);
  delete m;
  return TRUE;
}

// The checks go from the whole table to type, name and language, so the last error tells which
// level had no match.
HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
  const Module* m = module_of(module);
  if (!m) return nullptr;
  ResId t, n;
  if (!res_id_from_arg(type, t) || !res_id_from_arg(name, n)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const Table& table = m->table;
  if (table.empty()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  if (!table.has_type(t)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  if (!table.has_name(t, n)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // Language 0 leaves the choice open, and only then is the user's language passed along.
  const Entry* e = table.find(t, n, language, language ? 0 : GetUserDefaultUILanguage());
  if (!e) {
    SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HRSRC>(const_cast<Entry*>(e));
}

// Takes name before type, the reverse of FindResourceExA.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  return FindResourceExA(module, type, name, 0);
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  const Entry* e = entry_of(module_of(module), resource);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Resources of size 0 still get a non-null handle.
  static const std::uint8_t empty = 0;
  // No copy is made: the pointer leads into the module's storage and ends with FreeLibrary.
  return const_cast<std::uint8_t*>(e->data.empty() ? &empty : e->data.data());
}

LPVOID LockResource(HGLOBAL resource_data) { return resource_data; }

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  const Entry* e = entry_of(module_of(module), resource);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // An empty resource also gives 0, but only the failure above sets the last error.
  return static_cast<DWORD>(e->data.size());
}

namespace lumatap {

std::optional<LANGID> choose_language(std::span<const LANGID> available, LANGID wanted) {
  auto i = rsrc::choose(available, wanted);
  if (!i) return std::nullopt;
  return available[*i];
}

// On nullopt the last error is the one FindResourceExA set.
std::optional<ResourceData> find_resource(HMODULE module, LPCSTR type, LPCSTR name, LANGID language) {
  HRSRC r = FindResourceExA(module, type, name, language);
  if (!r) return std::nullopt;
  auto* e = reinterpret_cast<const rsrc::Entry*>(r);
  return ResourceData{e->data, e->language};
}

std::vector<LANGID> resource_languages(HMODULE module, LPCSTR type, LPCSTR name) {
  std::vector<LANGID> out;
  const Module* m = module_of(module);
  ResId t, n;
  if (!m || !res_id_from_arg(type, t) || !res_id_from_arg(name, n)) return out;
  for (const auto& e : m->table.find(t, n)) out.push_back(e.language);
  return out;
}

std::vector<ResourceName> resource_names(HMODULE module, LPCSTR type) {
  std::vector<ResourceName> out;
  const Module* m = module_of(module);
  ResId t;
  if (!m || !res_id_from_arg(type, t)) return out;
  const rsrc::Entry* last = nullptr;
  for (const auto& e : m->table.entries()) {
    // A name is compared only with the previous one of this type, so listing it once depends on
    // its entries standing together. Id 5 in two languages followed by id 7 gives 5 and 7.
    if (e.type != t || (last && last->name == e.name)) continue;
    last = &e;
    ResourceName r;
    if (e.name.is_id()) {
      r.id = e.name.id;
    } else {
      r.name = lumatap::wide_to_ansi(e.stored_name, CP_UTF8);
    }
    out.push_back(std::move(r));
  }
  return out;
}

std::string module_file_path(HMODULE module) {
  const Module* m = module_of(module);
  return m ? m->unix_path : std::string();
}

}  // namespace lumatap
