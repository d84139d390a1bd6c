// lumatap-mirror: brings the installation's Programs and Favorites folders
// and its recommended programs in step with the user's desktop: the
// installed applications and the browsers' bookmarks. Run by the setup and
// at each start of the configuration program; only what changed is written.
//
//   lumatap-mirror [-v]     -v: say what was written and removed
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "applications.h"
#include "browsers.h"
#include "files/paths.h"
#include "files/shell_folders.h"
#include "key_file.h"
#include "mirror_sync.h"
#include "recommended_list.h"
#include "recommended_programs.h"
#include "text/text.h"

namespace {

using namespace lumatap::desktop;

std::string unix_folder(int csidl) {
  auto dos = lumatap::special_folder_dos_path(csidl);
  if (!dos) return "";
  return lumatap::dos_to_unix(*dos).value_or("");
}

}  // namespace

int main(int argc, char** argv) {
  bool verbose = argc > 1 && std::strcmp(argv[1], "-v") == 0;
  std::map<Root, std::string> roots;
  roots[Root::programs] = unix_folder(CSIDL_PROGRAMS);
  roots[Root::common_programs] = unix_folder(CSIDL_COMMON_PROGRAMS);
  roots[Root::favorites] = unix_folder(CSIDL_FAVORITES);
  for (const auto& [root, folder] : roots) {
    if (folder.empty() || ::access(folder.c_str(), W_OK) != 0) {
      std::fprintf(stderr, "lumatap-mirror: the installation's folders are missing; run the setup first\n");
      return 1;
    }
  }
  auto list_path = lumatap::recommendations::list_path();
  std::string state = lumatap::dos_to_unix("C:\\").value_or("") + "/..";
  // One mirror at a time: the setup and a starting program may run together.
  int lock = ::open((state + "/.desktop-mirror.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
    std::fprintf(stderr, "lumatap-mirror: cannot lock %s/.desktop-mirror.lock\n", state.c_str());
    return 1;
  }

  XdgDirs dirs = xdg_dirs_from_env();
  Locale locale = message_locale_from_env();
  std::vector<std::string> desktops = current_desktops_from_env();
  std::vector<Application> apps = installed_applications(dirs, locale, desktops);
  std::vector<PlannedFile> plan = plan_programs(apps, category_names(dirs, locale));
  std::map<std::string, std::pair<Root, std::string>> shortcut_path;
  for (std::size_t i = 0; i < apps.size(); ++i) shortcut_path[apps[i].id] = {plan[i].root, plan[i].path};
  std::vector<PlannedFile> favorites = plan_favorites(browser_bookmarks(dirs));
  plan.insert(plan.end(), favorites.begin(), favorites.end());
  SyncResult done = sync_folders(plan, roots, state + "/desktop-mirror.txt");

  if (list_path) {
    std::vector<std::string> mimeapps;
    for (const std::string& f : mimeapps_files(dirs, desktops))
      if (auto text = read_bounded(f, kMaxKeyFileBytes)) mimeapps.push_back(std::move(*text));
    auto programs = recommended_programs(apps, mimeapps, [&](const Application& a) -> std::string {
      const auto& where = shortcut_path.at(a.id);
      if (!done.ours.count(where)) return "";
      // The list is UTF-8; DOS paths come in the ANSI code page.
      return lumatap::ansi_to_utf8(
          lumatap::unix_to_dos(roots[where.first] + "/" + where.second).value_or(""));
    });
    std::string old = read_bounded(*list_path, lumatap::recommendations::kMaxFileBytes).value_or("");
    std::string text = with_programs(old, programs);
    if (text != old) write_file_atomically(*list_path, text);
  }
  if (verbose)
    std::printf("lumatap-mirror: %zu applications, %zu bookmarks; %d written, %d removed, %d unchanged\n",
                apps.size(), favorites.size(), done.written, done.removed, done.kept);
  return 0;
}
