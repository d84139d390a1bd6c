#include "check.h"

#include "codepage.h"

namespace pagegen {

std::vector<std::string> check_catalogs(const std::vector<Language>& languages,
                                        const std::map<uint16_t, Catalog>& catalogs, const Catalog& pot,
                                        const std::vector<Template>& templates) {
  std::vector<std::string> problems;
  for (const Template& t : templates)
    for (const Segment& s : t.segments)
      if (s.kind == Segment::Kind::text && !pot.entry(s.value))
        problems.push_back(t.name + ":" + std::to_string(s.line) + ": text \"" + s.value +
                           "\" is not in the template catalog");

  for (const Language& lang : languages) {
    if (lang.catalog.empty()) continue;
    auto it = catalogs.find(lang.id);
    if (it == catalogs.end()) {
      problems.push_back(lang.catalog + ".po: not loaded");
      continue;
    }
    const Catalog& cat = it->second;
    const std::string file = lang.catalog + ".po";
    for (const PoEntry& e : pot.entries()) {
      if (e.has_context) continue;
      const PoEntry* t = cat.translation(e.msgid);
      if (!t) {
        const PoEntry* any = cat.entry(e.msgid);
        problems.push_back(file + ": " + (any ? (any->fuzzy ? "fuzzy" : "empty") : "missing") +
                           " translation of msgid \"" + e.msgid + "\"");
        continue;
      }
      std::string lost = missing_id_tag(t->msgid, t->msgstr);
      if (!lost.empty())
        problems.push_back(file + ":" + std::to_string(t->line) + ": translation of \"" + e.msgid +
                           "\" lost the element " + lost);
      std::string bytes, why;
      if (!utf8_to_codepage(t->msgstr, lang.codepage, bytes, why))
        problems.push_back(file + ":" + std::to_string(t->line) + ": translation of \"" + e.msgid +
                           "\": " + why);
    }
    for (const PoEntry& e : cat.entries())
      if (!e.has_context && !pot.entry(e.msgid))
        problems.push_back(file + ":" + std::to_string(e.line) + ": msgid \"" + e.msgid +
                           "\" is not in the template catalog (stale)");
    for (const Template& tmpl : templates)
      for (const Segment& s : tmpl.segments) {
        if (s.kind != Segment::Kind::text || !s.underline) continue;
        const PoEntry* t = cat.translation(s.value);
        std::string marked;
        if (t && !underline_key(t->msgstr, lang.key(s.role), marked))
          problems.push_back(file + ":" + std::to_string(t->line) + ": label \"" + t->msgstr +
                             "\" has no letter '" + lang.key(s.role) + "' for the access key of " +
                             key_role_name(s.role));
      }
  }
  return problems;
}

}  // namespace pagegen
