#include "applications.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "exec_line.h"

namespace lumatap::desktop {
namespace {

constexpr int kMaxFolderDepth = 4;

bool is_executable_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Desktop file paths by ID, below one applications folder.
void collect(const std::string& folder, const std::string& id_prefix, int depth,
             std::map<std::string, std::string>& found) {
  if (depth > kMaxFolderDepth) return;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  while (const dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;
    std::string path = folder + "/" + name;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      collect(path, id_prefix + name + "-", depth + 1, found);
    } else if (S_ISREG(st.st_mode) && name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0) {
      found.emplace(id_prefix + name, path);  // an ID already seen keeps its place
    }
    if (found.size() >= kMaxApplications) break;
  }
  ::closedir(d);
}

}  // namespace

std::string icon_file(const std::string& icon, const XdgDirs& dirs) {
  struct stat st {};
  auto exists = [&](const std::string& p) { return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode); };
  if (icon.empty()) return "";
  if (icon.front() == '/') return exists(icon) ? icon : "";
  if (icon.find('/') != std::string::npos) return "";
  std::vector<std::string> bases{dirs.data_home + "/icons"};
  for (const std::string& d : dirs.data_dirs) bases.push_back(d + "/icons");
  for (const char* size : {"48x48", "scalable", "64x64", "128x128", "256x256", "32x32"})
    for (const std::string& base : bases)
      for (const char* ext : {".png", ".svg"}) {
        std::string p = base + "/hicolor/" + size + "/apps/" + icon + ext;
        if (exists(p)) return p;
      }
  for (const char* ext : {".png", ".svg", ".xpm"})
    if (exists("/usr/share/pixmaps/" + icon + ext)) return "/usr/share/pixmaps/" + icon + ext;
  return "";
}

std::string find_program(const std::string& name) {
  if (name.empty()) return "";
  if (name.find('/') != std::string::npos) return name.front() == '/' && is_executable_file(name) ? name : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t from = 0;
  while (from <= dirs.size()) {
    std::size_t to = dirs.find(':', from);
    if (to == std::string::npos) to = dirs.size();
    std::string dir = dirs.substr(from, to - from);
    if (!dir.empty() && dir.front() == '/' && is_executable_file(dir + "/" + name)) return dir + "/" + name;
    from = to + 1;
  }
  return "";
}

std::vector<Application> installed_applications(const XdgDirs& dirs, const Locale& locale,
                                                const std::vector<std::string>& current_desktops) {
  std::vector<std::string> folders{dirs.data_home + "/applications"};
  for (const std::string& d : dirs.data_dirs) folders.push_back(d + "/applications");
  std::map<std::string, std::pair<std::string, bool>> by_id;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    std::map<std::string, std::string> found;
    collect(folders[i], "", 0, found);
    for (auto& [id, path] : found) by_id.emplace(id, std::make_pair(path, i == 0));
    if (by_id.size() >= kMaxApplications) break;
  }

  std::vector<Application> out;
  for (const auto& [id, where] : by_id) {
    auto text = read_bounded(where.first, kMaxDesktopEntryBytes);
    if (!text) continue;
    // A hidden entry still hides the same ID further down the path, as it should.
    auto entry = parse_desktop_entry(*text, locale);
    if (!entry || !listed_in_menu(*entry, current_desktops)) continue;
    if (!entry->try_exec.empty() && find_program(entry->try_exec).empty()) continue;
    auto args = exec_arguments(entry->exec, ExecContext{entry->name, entry->icon, where.first});
    if (!args) continue;
    std::string program = find_program(args->front());
    if (program.empty()) continue;
    args->erase(args->begin());
    std::string icon = icon_file(entry->icon, dirs);
    out.push_back(Application{id, where.first, where.second, std::move(*entry), program, std::move(*args),
                              std::move(icon)});
  }
  return out;
}

}  // namespace lumatap::desktop
