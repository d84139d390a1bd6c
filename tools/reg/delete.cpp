// reg delete KEY [/v NAME | /ve | /va] [/f]
#include <iostream>

#include "common.h"

namespace reg {

namespace hs = lumatap::registry;
namespace hive = lumatap::hive;

int cmd_delete(const Args& args) {
  if (args.empty() || looks_like_switch(args[0])) return usage(kFailed);
  hs::KeyLocation loc;
  if (!parse_key(args[0], loc)) return kFailed;
  std::optional<std::string> name;
  bool all_values = false, force = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (is_switch(a, "v") && i + 1 < args.size() && !name && !all_values) {
      name = args[++i];
    } else if (is_switch(a, "ve") && !name && !all_values) {
      name = "";
    } else if (is_switch(a, "va") && !name) {
      all_values = true;
    } else if (is_switch(a, "f")) {
      force = true;
    } else {
      return fail("invalid argument '" + a + "'");
    }
  }
  auto parts = hive::split_path(loc.path);
  bool whole_key = !name && !all_values;
  if (whole_key && hive::split_path(loc.base).size() == parts.size())
    return fail("a root key cannot be deleted");

  std::string what = whole_key ? "the registry key " + display_name(loc)
                     : name    ? "the registry value " + (name->empty() ? std::string("(Default)") : *name)
                               : "all values of " + display_name(loc);
  if (!force && !confirm("Permanently delete " + what))
    return fail("not deleted; use /f to delete without asking");

  LONG r = modify_hive(loc.hive, [&](hive::Key& root, bool& changed) -> LONG {
    hive::Key* key = hive::find_path(root, loc.path);
    if (!key) return 2;
    if (whole_key) {
      hive::Key* parent = &root;
      for (std::size_t i = 0; i + 1 < parts.size(); ++i) parent = parent->find(parts[i]);
      parent->subkeys.erase(parent->subkeys.find(parts.back()));
    } else if (all_values) {
      key->clear_values();
    } else if (!key->remove_value(*name)) {
      return 2;
    }
    changed = true;
    return 0;
  });
  if (r == 2) return fail("no such registry key or value");
  if (r != 0) return fail("cannot write " + hs::hive_file(loc.hive));
  std::cout << "The operation completed successfully.\n";
  return kOk;
}

}  // namespace reg
