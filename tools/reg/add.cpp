// reg add KEY [/v NAME | /ve] [/t TYPE] [/s SEP] [/d DATA] [/f]
#include <iostream>

#include "common.h"

namespace reg {

namespace hs = lumatap::registry;
namespace hive = lumatap::hive;

int cmd_add(const Args& args) {
  if (args.empty() || looks_like_switch(args[0])) return usage(kFailed);
  hs::KeyLocation loc;
  if (!parse_key(args[0], loc)) return kFailed;
  std::optional<std::string> name, data;
  std::string type_text = "REG_SZ", separator = "\\0";
  bool force = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool has_next = i + 1 < args.size();
    if (is_switch(a, "v") && has_next && !name) {
      name = args[++i];
    } else if (is_switch(a, "ve") && !name) {
      name = "";
    } else if (is_switch(a, "t") && has_next) {
      type_text = args[++i];
    } else if (is_switch(a, "d") && has_next) {
      data = args[++i];
    } else if (is_switch(a, "s") && has_next) {
      separator = args[++i];
    } else if (is_switch(a, "f")) {
      force = true;
    } else {
      return fail("invalid argument '" + a + "' (or a switch given twice or without its value)");
    }
  }
  auto type = type_from_name(type_text);
  if (!type) return fail("unknown type '" + type_text + "'");
  if (name && name->size() > hive::kMaxValueNameLength) return fail("value name too long");
  if (name && lumatap::hive::name_error(*name)) return fail("a value name cannot hold a line break");
  std::string error;
  auto bytes = encode(*type, data.value_or(""), separator, error);
  if (!bytes) return fail(error);
  if (bytes->size() > hive::kMaxValueSize) return fail("value too large");

  if (name && !force) {
    bool exists = false;
    hs::read(loc.hive, [&](const hive::Key& root) -> LONG {
      const hive::Key* k = hive::find_path(root, loc.path);
      exists = k && k->value(*name);
      return 0;
    });
    if (exists &&
        !confirm("Value " + (name->empty() ? std::string("(Default)") : *name) + " exists, overwrite"))
      return fail("the value exists; use /f to overwrite it");
  }
  LONG r = modify_hive(loc.hive, [&](hive::Key& root, bool& changed) -> LONG {
    hive::Key& k = hive::create_path(root, loc.path);
    if (name) k.set_value(*name, *type, *bytes);
    changed = true;
    return 0;
  });
  if (r != 0) return fail("cannot write " + hs::hive_file(loc.hive));
  std::cout << "The operation completed successfully.\n";
  return kOk;
}

}  // namespace reg
