// pagegen check: the catalogs against the template catalog and the templates.
#include <cstdio>

#include "check.h"
#include "project.h"

namespace pagegen {

int command_check(const Options& options) {
  std::string languages_path, catalogs_dir, pot_path, error;
  std::vector<Language> languages;
  std::map<uint16_t, Catalog> catalogs;
  Catalog pot;
  if (!options.need("languages", languages_path, error) || !options.need("catalogs", catalogs_dir, error) ||
      !options.need("pot", pot_path, error) || !load_languages(languages_path, languages, error) ||
      !load_catalogs(catalogs_dir, languages, catalogs, error) || !load_catalog(pot_path, pot, error)) {
    std::fprintf(stderr, "pagegen check: %s\n", error.c_str());
    return 1;
  }
  std::vector<Template> templates;
  for (const std::string& path : options.files) {
    bool rc = path.size() > 6 && path.compare(path.size() - 6, 6, ".rc.in") == 0;
    templates.emplace_back();
    if (!load_template(path, rc ? TemplateKind::rc : TemplateKind::html, templates.back(), error)) {
      std::fprintf(stderr, "pagegen check: %s\n", error.c_str());
      return 1;
    }
  }
  std::vector<std::string> problems = check_catalogs(languages, catalogs, pot, templates);
  for (const std::string& p : problems) std::fprintf(stderr, "pagegen check: %s\n", p.c_str());
  return problems.empty() ? 0 : 1;
}

}  // namespace pagegen
