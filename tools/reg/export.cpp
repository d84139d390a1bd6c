// reg export KEY FILE [/y]: writes the key and all below it as a REGEDIT4 file.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "common.h"

namespace reg {

namespace hs = lumatap::registry;
namespace hive = lumatap::hive;

int cmd_export(const Args& args) {
  if (args.size() < 2 || looks_like_switch(args[0])) return usage(kFailed);
  hs::KeyLocation loc;
  if (!parse_key(args[0], loc)) return kFailed;
  const std::string& file = args[1];
  bool overwrite = false;
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (is_switch(args[i], "y"))
      overwrite = true;
    else
      return fail("invalid argument '" + args[i] + "'");
  }
  hs::Damage damage;
  auto root = hs::snapshot(loc.hive, &damage);
  const hive::Key* key = hive::find_path(*root, loc.path);
  static const hive::Key empty;
  if (!key && loc.path == loc.base) key = &empty;
  if (!key) {
    report_damage(damage);
    return fail("no such registry key or value");
  }
  std::error_code ec;
  if (!overwrite && std::filesystem::exists(file, ec) &&
      !confirm("File " + file + " already exists. Overwrite"))
    return fail(file + " exists; use /y to overwrite it");
  std::string text;
  hive::write(*key, display_name(loc), text);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) return fail("cannot write " + file);
  if (report_damage(damage)) return fail("the hive is damaged; only its sound part was exported");
  std::cout << "The operation completed successfully.\n";
  return kOk;
}

}  // namespace reg
