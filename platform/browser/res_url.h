// res:// addresses: res://MODULE/NAME. Kept apart from the resource lookup so
// the web-process module can tell the program's own documents without it.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace lumatap::browser {

struct ResUrl {
  std::string module;  // as written, percent-decoded
  std::string name;    // as written, percent-decoded, without query or fragment
};

// nullopt unless the address is res://MODULE/NAME with both parts non-empty,
// MODULE a plain file name and NAME without folders.
std::optional<ResUrl> parse_res_url(std::string_view url);

// Whether url is a res: address of module (file names compared without regard to case).
bool res_url_names_module(std::string_view url, std::string_view module);

}  // namespace lumatap::browser
