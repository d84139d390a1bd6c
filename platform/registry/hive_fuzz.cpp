// Parses arbitrary bytes as a hive file both ways and writes the result back;
// the written form must parse without damage and give the same tree again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "registry/hive.h"

namespace {

bool same(const lumatap::hive::Key& a, const lumatap::hive::Key& b) {
  if (a.name != b.name || a.values.size() != b.values.size() || a.subkeys.size() != b.subkeys.size())
    return false;
  for (std::size_t i = 0; i < a.values.size(); ++i)
    if (a.values[i].name != b.values[i].name || a.values[i].type != b.values[i].type ||
        a.values[i].data != b.values[i].data)
      return false;
  for (auto ia = a.subkeys.begin(), ib = b.subkeys.begin(); ia != a.subkeys.end(); ++ia, ++ib)
    if (!same(*ia->second, *ib->second)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumatap::hive;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Document doc = parse(text);
  Key root;
  apply(doc, "HKEY_LOCAL_MACHINE", root);
  // The store's one-pass route gives the same tree.
  Key direct;
  parse_tree(text, "HKEY_LOCAL_MACHINE", direct);
  if (!same(root, direct)) std::abort();
  std::string out;
  write(root, "HKEY_LOCAL_MACHINE", out);
  Document again = parse(out);
  Key root2;
  apply(again, "HKEY_LOCAL_MACHINE", root2);
  if (again.error_count != 0 || !same(root, root2)) std::abort();
  return 0;
}
