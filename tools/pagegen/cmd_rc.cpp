// pagegen rc: the .rc fragment listing every page and picture.
#include <cstdio>

#include "project.h"
#include "rcfile.h"
#include "textutil.h"

namespace pagegen {

int command_rc(const Options& options) {
  std::string languages_path, manifest_path, pages_dir, out_path, manifest_text, rc, error;
  std::vector<Language> languages;
  PagesManifest manifest;
  bool ok = options.need("languages", languages_path, error) &&
            options.need("manifest", manifest_path, error) && options.need("pages-dir", pages_dir, error) &&
            options.need("out", out_path, error) && load_languages(languages_path, languages, error);
  if (ok && !read_file(manifest_path, manifest_text, 1u << 20)) {
    error = manifest_path + ": cannot read";
    ok = false;
  }
  ok = ok && parse_manifest(manifest_text, manifest, error) &&
       write_pages_rc(languages, manifest, pages_dir, rc, error);
  if (!ok) {
    std::fprintf(stderr, "pagegen rc: %s\n", error.c_str());
    return 1;
  }
  if (!write_file(out_path, rc)) {
    std::fprintf(stderr, "pagegen rc: cannot write %s\n", out_path.c_str());
    return 1;
  }
  return 0;
}

}  // namespace pagegen
