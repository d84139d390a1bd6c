#include "browser/res_protocol.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "resources/resources.h"

namespace lumatap::browser {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string extension_of(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string e(name.substr(dot + 1));
  for (char& c : e) c = lower(c);
  return e;
}

std::string file_name_of(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

const char* charset_of_language(LANGID language) {
  WORD primary = language & 0x3FF, sub = language >> 10;
  if (primary == 0x11) return "shift_jis";
  if (primary == 0x04) return (sub == 2 || sub == 4) ? "gbk" : "big5";
  return "windows-1252";
}

std::string res_content_type(std::string_view name, LANGID language) {
  std::string e = extension_of(name);
  if (e == "htm" || e == "html") return std::string("text/html; charset=") + charset_of_language(language);
  if (e == "css") return std::string("text/css; charset=") + charset_of_language(language);
  if (e == "js") return std::string("text/javascript; charset=") + charset_of_language(language);
  if (e == "gif") return "image/gif";
  if (e == "jpg" || e == "jpeg") return "image/jpeg";
  if (e == "png") return "image/png";
  return "application/octet-stream";
}

HMODULE res_module(std::string_view module) {
  std::string own = module_file_path(nullptr);
  if (iequals(module, file_name_of(own))) return GetModuleHandleA(nullptr);
  static std::mutex mutex;
  static std::map<std::string, HMODULE> loaded;  // kept for the life of the process, as pages come back
  std::string key(module);
  for (char& c : key) c = lower(c);
  std::lock_guard lock(mutex);
  if (auto it = loaded.find(key); it != loaded.end()) return it->second;
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::path(own).parent_path();
  HMODULE found = nullptr;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (!entry.is_regular_file(ec) || !iequals(entry.path().filename().string(), module)) continue;
    found = LoadLibraryExA(entry.path().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    break;
  }
  if (found) loaded[key] = found;
  return found;
}

std::optional<ResContent> load_res(const ResUrl& url, LANGID language) {
  HMODULE module = res_module(url.module);
  if (!module) return std::nullopt;
  auto data = find_resource(module, RT_HTML, url.name.c_str(), language);
  if (!data) return std::nullopt;
  return ResContent{data->bytes, res_content_type(url.name, data->language), data->language};
}

}  // namespace lumatap::browser
