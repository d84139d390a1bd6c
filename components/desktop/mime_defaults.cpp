#include "mime_defaults.h"

#include "key_file.h"

namespace lumatap::desktop {

std::vector<std::string> default_applications(std::string_view mimeapps_text, std::string_view mime_type) {
  auto file = parse_key_file(mimeapps_text);
  if (!file) return {};
  const KeyGroup* g = file->find("Default Applications");
  const std::string* v = g ? g->find(mime_type) : nullptr;
  return v ? split_list(*v) : std::vector<std::string>{};
}

std::optional<std::string> default_application(const std::vector<std::string>& mimeapps_texts,
                                               std::string_view mime_type,
                                               const std::function<bool(const std::string&)>& usable) {
  for (const std::string& text : mimeapps_texts)
    for (const std::string& id : default_applications(text, mime_type))
      if (usable(id)) return id;
  return std::nullopt;
}

}  // namespace lumatap::desktop
