#include "picture_table.h"

#include <string_view>

namespace picgen {

namespace {

#define PICTURE(name, ext, w, h, family, symbol, transparent, rest, sel, hi, twin) \
  {#name, #ext, w, h, Family::family, Symbol::symbol, (transparent) != 0, #rest, #sel, #hi, #twin},

constexpr PictureSpec kSpecs[] = {
#include "pictures.def"
};

#undef PICTURE

bool present(std::string_view field) { return field != "-"; }

}  // namespace

std::span<const PictureSpec> picture_specs() { return kSpecs; }

std::vector<PictureJob> picture_jobs() {
  std::vector<PictureJob> jobs;
  for (const PictureSpec& spec : kSpecs) {
    auto names = [&](std::string_view suffix) {
      std::vector<std::string> files{std::string(spec.name) + std::string(suffix) + "." + spec.ext};
      if (present(spec.twin)) files.push_back(std::string(spec.twin) + std::string(suffix) + "." + spec.ext);
      return files;
    };
    if (!present(spec.rest)) {
      jobs.push_back({&spec, State::Single, names("")});
      continue;
    }
    jobs.push_back({&spec, State::Rest, names(spec.rest)});
    jobs.push_back({&spec, State::Selected, names(spec.selected)});
    jobs.push_back({&spec, State::Highlight, names(spec.highlight)});
  }
  return jobs;
}

}  // namespace picgen
