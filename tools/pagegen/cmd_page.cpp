// pagegen page: every language's copy of each page template.
#include <cstdio>
#include <filesystem>

#include "project.h"
#include "textutil.h"

namespace pagegen {

int command_page(const Options& options) {
  std::string languages_path, catalogs_dir, out_dir, error;
  std::vector<Language> languages;
  std::map<uint16_t, Catalog> catalogs;
  if (!options.need("languages", languages_path, error) || !options.need("catalogs", catalogs_dir, error) ||
      !options.need("out-dir", out_dir, error) || !load_languages(languages_path, languages, error) ||
      !load_catalogs(catalogs_dir, languages, catalogs, error)) {
    std::fprintf(stderr, "pagegen page: %s\n", error.c_str());
    return 1;
  }
  int failures = 0;
  for (const std::string& path : options.files) {
    Template tmpl;
    if (!load_template(path, TemplateKind::html, tmpl, error)) {
      std::fprintf(stderr, "pagegen page: %s\n", error.c_str());
      ++failures;
      continue;
    }
    // Report every language's problems at once: a translator fixes them in one go.
    for (const Language& lang : languages) {
      auto it = catalogs.find(lang.id);
      std::string bytes;
      std::filesystem::path dir = std::filesystem::path(out_dir) / lang.dir_name();
      std::string out = (dir / tmpl.name).string();
      std::error_code ec;
      if (!render(tmpl, lang, it == catalogs.end() ? nullptr : &it->second, bytes, error)) {
        std::fprintf(stderr, "pagegen page: %s\n", error.c_str());
        ++failures;
        // A copy from an earlier build must not slip into the resources.
        std::filesystem::remove(out, ec);
        continue;
      }
      std::filesystem::create_directories(dir, ec);
      if (!write_file(out, bytes)) {
        std::fprintf(stderr, "pagegen page: cannot write %s\n", out.c_str());
        ++failures;
      }
    }
  }
  return failures ? 1 : 0;
}

}  // namespace pagegen
