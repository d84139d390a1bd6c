#include "browser/res_url.h"

namespace lumatap::browser {
namespace {

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out.push_back(s[i]);
      continue;
    }
    if (i + 2 >= s.size()) return std::nullopt;
    int hi = hex(s[i + 1]), lo = hex(s[i + 2]);
    if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace

std::optional<ResUrl> parse_res_url(std::string_view url) {
  constexpr std::string_view scheme = "res://";
  if (url.size() < scheme.size() || !iequals(url.substr(0, scheme.size()), scheme)) return std::nullopt;
  url.remove_prefix(scheme.size());
  if (auto end = url.find_first_of("?#"); end != std::string_view::npos) url = url.substr(0, end);
  auto slash = url.find('/');
  if (slash == std::string_view::npos || slash == 0) return std::nullopt;
  auto module = percent_decode(url.substr(0, slash));
  auto name = percent_decode(url.substr(slash + 1));
  if (!module || !name || name->empty()) return std::nullopt;
  // A module is a file name and a resource name has no folders: nothing here
  // may lead anywhere but into a module's resource table.
  if (module->find_first_of("/\\:") != std::string::npos || *module == "." || *module == "..")
    return std::nullopt;
  if (name->find_first_of("/\\") != std::string::npos) return std::nullopt;
  return ResUrl{*module, *name};
}

bool res_url_names_module(std::string_view url, std::string_view module) {
  auto parsed = parse_res_url(url);
  return parsed && !module.empty() && iequals(parsed->module, module);
}

}  // namespace lumatap::browser
