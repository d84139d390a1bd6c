// reg import FILE: applies a REGEDIT4 file as a whole, or nothing of it.
#include <iostream>
#include <map>

#include "common.h"
#include "files/bounded_file.h"
#include "import_text.h"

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
  std::string bytes;
  switch (lumatap::read_regular_file(file, hive::kMaxHiveFileSize, bytes)) {
    case lumatap::FileRead::ok:
      break;
    case lumatap::FileRead::not_regular:
      return fail(file + " is not a file (a folder or a device); nothing was imported");
    case lumatap::FileRead::too_large:
      return fail(file + " is larger than a hive can be (" + std::to_string(hive::kMaxHiveFileSize >> 20) +
                  " MiB); nothing was imported");
    default:
      return fail("cannot read " + file);
  }
  std::string error;
  std::optional<std::string> text = import_text(bytes, error);
  if (!text) return fail(file + ": " + error + "; nothing was imported");

  hive::Document doc = hive::parse(*text);
  bool bad = false;
  std::size_t bad_line = 0;
  if (!strings_to_ansi(*text, doc, bad_line)) {
    std::cerr << "ERROR: " << file << " line " << bad_line
              << ": a string value the system code page cannot hold\n";
    bad = true;
  }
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
