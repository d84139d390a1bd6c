/*
 * Keeps a module's resources in one sorted vector and answers lookups by binary search on type and
 * name, then by a choice among languages. Assigning sorts and removes duplicates, and the searches
 * depend on that order. Names are folded to upper case when a ResId is built from text, so later
 * comparisons are exact.
 */
#include "resources/resource_lookup.h"

#include <algorithm>

namespace lumatap::rsrc {

namespace {

constexpr LANGID kEnglishUS = 0x0409;

// Languages are kept ascending, so "first available" is the lowest id, as in
// a PE resource directory.
template <typename LangAt>
std::optional<std::size_t> choose_impl(std::size_t count, LangAt lang_at, LANGID wanted) {
  if (count == 0) return std::nullopt;
  // Tries the exact language, then its primary language alone, then US English. For wanted 0x0C0C
  // with 0x0409 and 0x040C available, 0x0C0C and 0x000C miss, so 0x0409 wins; the sibling 0x040C
  // is not considered.
  const LANGID order[] = {wanted, static_cast<LANGID>(wanted & 0x3FF), kEnglishUS};
  for (LANGID want : order)
    for (std::size_t i = 0; i < count; ++i)
      if (lang_at(i) == want) return i;
  return 0;
}

bool entry_less(const Entry& a, const Entry& b) {
  if (a.type != b.type) return a.type < b.type;
  if (a.name != b.name) return a.name < b.name;
  return a.language < b.language;
}

}  // namespace

char16_t fold(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  // Latin-1 lower case sits 0x20 above upper case, so 0xE4 becomes 0xC4; 0xF7 is the division sign
  // and stays.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
  return c;
}

ResId ResId::of_name(std::u16string text) {
  for (auto& c : text) c = fold(c);
  return ResId{std::move(text), 0};
}

std::optional<std::size_t> choose(std::span<const LANGID> available, LANGID wanted) {
  return choose_impl(
      available.size(), [&](std::size_t i) { return available[i]; }, wanted);
}

void Table::assign(std::vector<Entry> entries) {
  // Stability keeps equal keys in input order, so unique retains the entry supplied first.
  std::stable_sort(entries.begin(), entries.end(), entry_less);
  auto same = [](const Entry& a, const Entry& b) {
    return a.type == b.type && a.name == b.name && a.language == b.language;
  };
  entries.erase(std::unique(entries.begin(), entries.end(), same), entries.end());
  entries_ = std::move(entries);
}

std::span<const Entry> Table::find(const ResId& type, const ResId& name) const {
  // The searched value 0 is a dummy; the lambda compares against the captured type and name.
  auto lo = std::lower_bound(entries_.begin(), entries_.end(), 0, [&](const Entry& e, int) {
    if (e.type != type) return e.type < type;
    return e.name < name;
  });
  auto hi = lo;
  while (hi != entries_.end() && hi->type == type && hi->name == name) ++hi;
  // The span points into entries_, so the next assign invalidates it.
  return {lo, hi};
}

const Entry* Table::find(const ResId& type, const ResId& name, LANGID language, LANGID user) const {
  auto all = find(type, name);
  if (all.empty()) return nullptr;
  // An explicit language must match exactly, without the fallbacks used for 0.
  if (language != 0) {
    for (const auto& e : all)
      if (e.language == language) return &e;
    return nullptr;
  }
  auto pick = choose_impl(
      all.size(), [&](std::size_t i) { return all[i].language; }, user);
  return &all[*pick];
}

bool Table::has_type(const ResId& type) const {
  // Searching by type alone works because type is the first sort key.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), type,
                             [](const Entry& e, const ResId& t) { return e.type < t; });
  return it != entries_.end() && it->type == type;
}

}  // namespace lumatap::rsrc
