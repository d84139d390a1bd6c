// reg import FILE: applies a REGEDIT4 file as a whole, or nothing of it.
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>

#include "common.h"

namespace reg {

namespace hs = lumatap::registry;
namespace hive = lumatap::hive;

namespace {

struct Step {
  const hive::Section* section;
  std::string path;  // inside the hive
};

void apply_step(hive::Key& root, const Step& s) {
  if (s.section->remove) {
    auto parts = hive::split_path(s.path);
    hive::Key* parent = &root;
    for (std::size_t i = 0; parent && i + 1 < parts.size(); ++i) parent = parent->find(parts[i]);
    if (parent) {
      auto it = parent->subkeys.find(parts.back());
      if (it != parent->subkeys.end()) parent->subkeys.erase(it);
    }
    return;
  }
  hive::Key& k = hive::create_path(root, s.path);
  for (const auto& v : s.section->values) {
    if (v.remove)
      k.remove_value(v.name);
    else
      k.set_value(v.name, v.type, v.data);
  }
}

}  // namespace

int cmd_import(const Args& args) {
  if (args.size() != 1 || is_switch(args[0], "?")) return usage(kFailed);
  const std::string& file = args[0];
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("cannot open " + file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return fail("cannot read " + file);

  hive::Document doc = hive::parse(text);
  bool bad = false;
  for (const auto& e : doc.errors) {
    std::cerr << "ERROR: " << file << " line " << e.line << ": " << e.message << "\n";
    bad = true;
  }
  std::map<hs::HiveId, std::vector<Step>> steps;
  for (const auto& s : doc.sections) {
    hs::KeyLocation loc;
    if (!hs::locate(s.path, loc)) {
      std::cerr << "ERROR: " << file << " line " << s.line << ": unknown root key\n";
      bad = true;
      continue;
    }
    if (s.remove && hive::split_path(loc.path).size() == hive::split_path(loc.base).size()) {
      std::cerr << "ERROR: " << file << " line " << s.line << ": a root key cannot be deleted\n";
      bad = true;
      continue;
    }
    steps[loc.hive].push_back({&s, loc.path});
  }
  if (bad) return fail("nothing was imported from " + file);

  for (const auto& [id, list] : steps) {
    LONG r = modify_hive(id, [&, &list = list](hive::Key& root, bool& changed) -> LONG {
      for (const Step& s : list) apply_step(root, s);
      changed = true;
      return 0;
    });
    if (r != 0) return fail("cannot write " + hs::hive_file(id));
  }
  std::cout << "The operation completed successfully.\n";
  return kOk;
}

}  // namespace reg
