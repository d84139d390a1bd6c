#include "locale_name.h"

#include <cstdlib>

namespace lumatap::desktop {

Locale parse_locale(std::string_view text) {
  Locale l;
  std::size_t at = text.find('@');
  if (at != std::string_view::npos) {
    l.modifier = text.substr(at + 1);
    text = text.substr(0, at);
  }
  text = text.substr(0, text.find('.'));
  std::size_t us = text.find('_');
  l.lang = text.substr(0, us);
  if (us != std::string_view::npos) l.country = text.substr(us + 1);
  if (l.lang == "C" || l.lang == "POSIX") l = Locale{};
  return l;
}

Locale message_locale_from_env() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return parse_locale(v);
  }
  return Locale{};
}

std::optional<std::string> localized_value(const KeyGroup& group, std::string_view key,
                                           const Locale& locale) {
  std::vector<std::string> tries;
  std::string k(key);
  if (!locale.lang.empty()) {
    if (!locale.country.empty() && !locale.modifier.empty())
      tries.push_back(k + "[" + locale.lang + "_" + locale.country + "@" + locale.modifier + "]");
    if (!locale.country.empty()) tries.push_back(k + "[" + locale.lang + "_" + locale.country + "]");
    if (!locale.modifier.empty()) tries.push_back(k + "[" + locale.lang + "@" + locale.modifier + "]");
    tries.push_back(k + "[" + locale.lang + "]");
  }
  tries.push_back(k);
  for (const std::string& t : tries)
    if (const std::string* v = group.find(t)) return unescape_value(*v);
  return std::nullopt;
}

}  // namespace lumatap::desktop
