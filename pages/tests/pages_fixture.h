// The real catalogs, language table and templates, loaded once per test.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "markup.h"
#include "project.h"

namespace pages_test {

struct Pages {
  std::vector<pagegen::Language> languages;
  std::map<uint16_t, pagegen::Catalog> catalogs;
  pagegen::Catalog pot;
  std::vector<pagegen::Template> templates;  // the pages, then the string table
  std::string error;

  bool load() {
    const std::string src = PAGES_SOURCE_DIR;
    if (!pagegen::load_languages(src + "/po/languages.tsv", languages, error) ||
        !pagegen::load_catalogs(src + "/po", languages, catalogs, error) ||
        !pagegen::load_catalog(src + "/po/pages.pot", pot, error))
      return false;
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(src + "/src"))
      if (entry.path().extension() == ".htm") paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
      templates.emplace_back();
      if (!pagegen::load_template(path, pagegen::TemplateKind::html, templates.back(), error)) return false;
    }
    templates.emplace_back();
    return pagegen::load_template(PAGES_STRINGS_TEMPLATE, pagegen::TemplateKind::rc, templates.back(), error);
  }
  const pagegen::Catalog* catalog(const pagegen::Language& lang) const {
    auto it = catalogs.find(lang.id);
    return it == catalogs.end() ? nullptr : &it->second;
  }
  // The text a language shows for msgid: the translation, or the msgid itself in English.
  std::string text(const pagegen::Language& lang, const std::string& msgid) const {
    const pagegen::Catalog* c = catalog(lang);
    if (!c) return msgid;
    const pagegen::PoEntry* e = c->translation(msgid);
    return e ? e->msgstr : std::string();
  }
};

inline const Pages& pages() {
  static Pages p;
  static bool loaded = p.load();
  EXPECT_TRUE(loaded) << p.error;
  return p;
}

}  // namespace pages_test
