#include "mirror_plan.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "exec_line.h"
#include "files/paths.h"
#include "shell/shelllink_format.h"
#include "text/text.h"

namespace lumatap::desktop {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The platform matches names without regard to case, so "News" and "news" clash.
class NameSet {
 public:
  std::string take(const std::string& base, const std::string& ext) {
    std::string name = base + ext;
    for (int n = 2; !taken_.insert(lower(name)).second; ++n)
      name = base + " (" + std::to_string(n) + ")" + ext;
    return name;
  }

 private:
  std::set<std::string> taken_;
};

bool is_web(std::string_view url) {
  std::string l = lower(url.substr(0, 8));
  for (std::string_view scheme : {"http:", "https:", "ftp:", "mailto:"})
    if (l.rfind(scheme, 0) == 0) return true;
  return false;
}

// In the ANSI code page, as the shortcut's texts are.
std::string dos_of(const std::string& unix_path) { return unix_to_dos(unix_path).value_or(""); }

void plan_folder(const Bookmark& folder, const std::string& at, int depth, std::vector<PlannedFile>& out) {
  if (depth >= kMaxBookmarkDepth) return;
  NameSet names;
  for (const Bookmark& b : folder.children) {
    if (b.url.empty()) {
      plan_folder(b, at + "/" + names.take(file_name_of(b.title, "Folder"), ""), depth + 1, out);
      continue;
    }
    if (!is_web(b.url) || b.url.find_first_of("\r\n", 0) != std::string::npos) continue;
    std::string host = b.url.substr(b.url.find(':') + 1);
    while (!host.empty() && host.front() == '/') host.erase(0, 1);
    host = host.substr(0, host.find('/'));
    out.push_back(PlannedFile{Root::favorites, at + "/" + names.take(file_name_of(b.title, host), ".url"),
                              url_file_bytes(b.url)});
  }
}

}  // namespace

std::string file_name_of(std::string_view title, std::string_view fallback) {
  std::string out;
  for (unsigned char c : title) {
    if (c < 0x20 || c == 0x7F ||
        std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos)
      out += ' ';
    else
      out += static_cast<char>(c);
  }
  if (out.size() > kMaxNameBytes) {
    std::size_t cut = kMaxNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  while (!out.empty() && out.front() == ' ') out.erase(0, 1);
  if (out.empty()) return fallback.empty() ? std::string("Untitled") : file_name_of(fallback, "");
  return out;
}

CategoryNames category_names(const XdgDirs& dirs, const Locale& locale) {
  // The desktop's directory entries for the main categories, and our names
  // where the desktop has none.
  static const struct {
    const char* category;
    const char* directory;
    const char* fallback;
  } kFolders[] = {
      {"AudioVideo", "Multimedia.directory", "Sound & Video"},
      {"Development", "Development.directory", "Programming"},
      {"Education", "Education.directory", "Education"},
      {"Game", "Game.directory", "Games"},
      {"Graphics", "Graphics.directory", "Graphics"},
      {"Network", "Network.directory", "Internet"},
      {"Office", "Office.directory", "Office"},
      {"Science", "Science.directory", "Science"},
      {"Settings", "Settings.directory", "Settings"},
      {"System", "System-Tools.directory", "System Tools"},
      {"Utility", "Utility.directory", "Accessories"},
      {"", "Other.directory", "Other"},
  };
  std::vector<std::string> folders{dirs.data_home + "/desktop-directories"};
  for (const std::string& d : dirs.data_dirs) folders.push_back(d + "/desktop-directories");
  CategoryNames out;
  for (const auto& f : kFolders) {
    std::string name = f.fallback;
    for (const std::string& folder : folders) {
      auto text = read_bounded(folder + "/" + f.directory, kMaxDesktopEntryBytes);
      if (!text) continue;
      if (auto n = directory_name(*text, locale)) name = file_name_of(*n, f.fallback);
      break;
    }
    out[f.category] = name;
  }
  return out;
}

std::string shortcut_bytes(const Application& app) {
  ShellLinkData link;
  link.target = dos_of(app.program);
  link.arguments = utf8_to_ansi(join_arguments(app.arguments));
  if (!app.entry.path.empty()) link.working_dir = dos_of(app.entry.path);
  link.description = utf8_to_ansi(app.entry.comment);
  if (!app.icon_file.empty()) link.icon_location = dos_of(app.icon_file);
  std::vector<std::uint8_t> bytes = write_shell_link(link);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<PlannedFile> plan_programs(const std::vector<Application>& apps, const CategoryNames& names) {
  std::vector<PlannedFile> out;
  out.reserve(apps.size());
  std::map<std::string, NameSet> taken;  // by root and folder
  for (const Application& app : apps) {
    Root root = app.users_own ? Root::programs : Root::common_programs;
    auto folder = names.find(main_category(app.entry.categories));
    std::string dir = folder == names.end() ? names.at("") : folder->second;
    std::string name = taken[std::to_string(static_cast<int>(root)) + lower(dir)].take(
        file_name_of(app.entry.name, app.id.substr(0, app.id.size() - 8)), ".lnk");
    out.push_back(PlannedFile{root, dir + "/" + name, shortcut_bytes(app)});
  }
  return out;
}

std::string url_file_bytes(std::string_view url) {
  std::string ascii;
  for (unsigned char c : url) {
    if (c >= 0x80 || c == ' ') {
      static const char kHex[] = "0123456789ABCDEF";
      ascii += '%';
      ascii += kHex[c >> 4];
      ascii += kHex[c & 15];
    } else {
      ascii += static_cast<char>(c);
    }
  }
  return "[InternetShortcut]\r\nURL=" + ascii + "\r\n";
}

std::vector<PlannedFile> plan_favorites(const std::vector<BrowserBookmarks>& browsers) {
  std::vector<PlannedFile> out;
  NameSet top;
  for (const BrowserBookmarks& b : browsers) {
    Bookmark all;
    all.children = b.roots;
    plan_folder(all, top.take(file_name_of(b.folder, "Browser"), ""), 1, out);
  }
  return out;
}

}  // namespace lumatap::desktop
