#include "namespace.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "files/paths.h"

namespace lumatap::shelltree {
namespace {

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool ends_with_ci(const std::string& s, const char* ext) {
  std::string e(ext);
  return s.size() > e.size() && lower(s.substr(s.size() - e.size())) == e;
}

// A folder may list at most this many entries: a huge folder is cut, never hangs the page.
constexpr std::size_t kMaxItems = 4096;

}  // namespace

std::string display_name(const std::string& file_name, bool folder) {
  if (!folder && (ends_with_ci(file_name, ".lnk") || ends_with_ci(file_name, ".url")))
    return file_name.substr(0, file_name.size() - 4);
  return file_name;
}

std::vector<Item> children(const std::vector<std::string>& dos_folders) {
  namespace fs = std::filesystem;
  std::vector<Item> items;
  for (const std::string& dos : dos_folders) {
    auto unix_dir = dos_to_unix(dos);
    if (!unix_dir) continue;
    std::error_code ec;
    fs::directory_iterator it(*unix_dir, ec), end;
    std::string base = dos;
    if (!base.empty() && base.back() != '\\') base += '\\';
    std::size_t seen = 0;
    for (; !ec && it != end && seen < kMaxItems; it.increment(ec), ++seen) {
      std::string name = it->path().filename().string();
      // Hidden by the shell: dot files and folder settings.
      if (name.empty() || name[0] == '.' || lower(name) == "desktop.ini") continue;
      std::error_code sec;
      bool folder = it->is_directory(sec);
      std::string path = base + name;
      std::string text = display_name(name, folder);
      // As the shell merges folders: same-named folders become one, and a
      // file of the same name shows once, from the first folder that has it.
      auto same = std::find_if(items.begin(), items.end(), [&](const Item& i) {
        if (folder != i.folder) return false;
        if (folder) return lower(i.text) == lower(text);
        const std::string& first = i.paths.front();
        return lower(first.substr(first.rfind('\\') + 1)) == lower(name);
      });
      if (same != items.end()) {
        if (folder) same->paths.push_back(path);
        continue;
      }
      items.push_back(Item{text, {path}, folder});
    }
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.folder != b.folder) return a.folder;
    return lower(a.text) < lower(b.text);
  });
  return items;
}

}  // namespace lumatap::shelltree
