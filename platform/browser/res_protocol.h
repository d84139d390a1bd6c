// The res: address scheme: res://MODULE/NAME names the HTML resource (type 23)
// NAME of the module MODULE, the running program or a module file beside it.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/types.h"
#include "browser/res_url.h"

namespace lumatap::browser {

// The content type for a resource name by its extension; HTML pages carry
// the charset of their language's code page.
std::string res_content_type(std::string_view name, LANGID language);
// "windows-1252", "shift_jis", "gbk", "big5" for the pages' code pages.
const char* charset_of_language(LANGID language);

struct ResContent {
  std::span<const std::uint8_t> bytes;  // valid while the module stays loaded
  std::string content_type;
  LANGID language = 0;
};

// The module a res: address names: the running program when MODULE is its
// file name (without regard to case), else a module file of that name in the
// program's folder, loaded as a data file. Null when there is none.
HMODULE res_module(std::string_view module);
// The copy in the user's language (language 0) or in that language.
std::optional<ResContent> load_res(const ResUrl& url, LANGID language = 0);

}  // namespace lumatap::browser
