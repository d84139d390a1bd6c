// reg query KEY [/v NAME | /ve] [/s]
#include <iostream>

#include "common.h"

namespace reg {

namespace hs = lumatap::registry;
namespace hive = lumatap::hive;

namespace {

void print_value(const hive::Value& v) {
  std::cout << "    " << (v.name.empty() ? "(Default)" : v.name) << "    " << type_name(v.type) << "    "
            << format_data(v) << "\n";
}

// Prints a key and, with `recurse`, every key below it; counts what matched.
void print_tree(const hive::Key& key, const std::string& path, const std::optional<std::string>& only,
                bool recurse, std::size_t& matches) {
  const hive::Value* one = only ? key.value(*only) : nullptr;
  if (!only || one) {
    std::cout << path << "\n";
    if (one) {
      print_value(*one);
      ++matches;
    } else {
      for (const auto& v : key.values) print_value(v);
    }
    std::cout << "\n";
  }
  if (!recurse) {
    if (!only)
      for (const auto& [n, sub] : key.subkeys) std::cout << path << "\\" << sub->name << "\n";
    return;
  }
  for (const auto& [n, sub] : key.subkeys) print_tree(*sub, path + "\\" + sub->name, only, true, matches);
}

}  // namespace

int cmd_query(const Args& args) {
  if (args.empty() || looks_like_switch(args[0])) return usage(kFailed);
  hs::KeyLocation loc;
  if (!parse_key(args[0], loc)) return kFailed;
  std::optional<std::string> name;
  bool recurse = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (is_switch(a, "v") && i + 1 < args.size() && !name) {
      name = args[++i];
    } else if (is_switch(a, "ve") && !name) {
      name = "";
    } else if (is_switch(a, "s")) {
      recurse = true;
    } else {
      return fail("invalid argument '" + a + "'");
    }
  }
  hs::Damage damage;
  auto root = hs::snapshot(loc.hive, &damage);
  const hive::Key* key = hive::find_path(*root, loc.path);
  static const hive::Key empty;
  if (!key && loc.path == loc.base) key = &empty;  // a root key always exists
  int code = kOk;
  if (!key) {
    code = fail("no such registry key or value");
  } else {
    std::size_t matches = 0;
    std::cout << "\n";
    print_tree(*key, display_name(loc), name, recurse, matches);
    if (name && recurse) std::cout << "End of search: " << matches << " match(es) found.\n";
    if (name && matches == 0 && !recurse)
      code = fail("no such registry key or value");
  }
  if (report_damage(damage)) code = kFailed;
  return code;
}

}  // namespace reg
