// The session's message locale and the lookup of translated keys
// (Name[de_DE], Name[de], Name) in the order desktop entries use.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "key_file.h"

namespace lumatap::desktop {

struct Locale {
  std::string lang, country, modifier;  // "sr", "RS", "latin"; all empty for C/POSIX
};

// lang_COUNTRY.ENCODING@MODIFIER, with any part but lang optional.
Locale parse_locale(std::string_view text);
// LC_ALL, then LC_MESSAGES, then LANG: the first one set and not empty.
Locale message_locale_from_env();

// The key's translated value, unescaped: lang_COUNTRY@MODIFIER, lang_COUNTRY,
// lang@MODIFIER, lang, then the untranslated key; nothing when none is there.
std::optional<std::string> localized_value(const KeyGroup& group, std::string_view key, const Locale& locale);

}  // namespace lumatap::desktop
