#include "picture_table.h"

#include <string_view>

namespace picgen {

namespace {

#define PICTURE(name, ext, w, h, family, symbol, transparent, rest, sel, hi, twin) \
  {#name, #ext, w, h, Family::family, Symbol::symbol, (transparent) != 0, #rest, #sel, #hi, #twin},

constexpr PictureInfo kSpecs[] = {
#include "pictures.def"
};

#undef PICTURE

bool present(std::string_view field) { return field != "-"; }

}  // namespace

std::span<const PictureInfo> picture_specs() { return kSpecs; }

std::vector<PictureJob> picture_jobs() {
  std::vector<PictureJob> jobs;
  for (const PictureInfo& info : kSpecs) {
    auto names = [&](std::string_view suffix) {
      std::vector<std::string> files{std::string(info.name) + std::string(suffix) + "." + info.ext};
      if (present(info.twin)) files.push_back(std::string(info.twin) + std::string(suffix) + "." + info.ext);
      return files;
    };
    if (!present(info.rest)) {
      jobs.push_back({&info, State::Single, names("")});
      continue;
    }
    jobs.push_back({&info, State::Rest, names(info.rest)});
    jobs.push_back({&info, State::Selected, names(info.selected)});
    jobs.push_back({&info, State::Highlight, names(info.highlight)});
  }
  return jobs;
}

}  // namespace picgen
