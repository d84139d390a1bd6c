#include "browsers.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "chromium_bookmarks.h"
#include "firefox_places.h"
#include "firefox_profiles.h"
#include "key_file.h"

namespace lumatap::desktop {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxProfilesIniBytes = 256 * 1024;
constexpr std::size_t kMaxChromiumBookmarksBytes = 32 * 1024 * 1024;
constexpr std::size_t kMaxProfilesPerBrowser = 32;

struct Found {
  std::string browser, profile;
  std::vector<Bookmark> roots;
};

void firefox_family(const std::string& browser, const std::string& folder, std::vector<Found>& out) {
  auto ini = read_bounded(folder + "/profiles.ini", kMaxProfilesIniBytes);
  if (!ini) return;
  std::vector<FirefoxProfile> profiles = parse_profiles_ini(*ini, folder);
  if (profiles.size() > kMaxProfilesPerBrowser) profiles.resize(kMaxProfilesPerBrowser);
  for (const FirefoxProfile& p : profiles) {
    auto roots = read_places_file(p.path + "/places.sqlite");
    if (roots && !roots->empty()) out.push_back(Found{browser, p.name, std::move(*roots)});
  }
}

void chromium_family(const std::string& browser, const std::string& folder, std::vector<Found>& out) {
  std::error_code ec;
  std::vector<std::string> profiles;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name == "Default" || name.rfind("Profile ", 0) == 0) profiles.push_back(name);
  }
  std::sort(profiles.begin(), profiles.end());
  if (profiles.size() > kMaxProfilesPerBrowser) profiles.resize(kMaxProfilesPerBrowser);
  for (const std::string& p : profiles) {
    auto text = read_bounded(folder + "/" + p + "/Bookmarks", kMaxChromiumBookmarksBytes);
    if (!text) continue;
    auto roots = parse_chromium_bookmarks(*text);
    if (roots && !roots->empty()) out.push_back(Found{browser, p, std::move(*roots)});
  }
}

}  // namespace

std::vector<BrowserBookmarks> browser_bookmarks(const XdgDirs& dirs) {
  std::vector<Found> found;
  const std::string& h = dirs.home;
  for (const auto& [browser, folder] : std::initializer_list<std::pair<const char*, std::string>>{
           {"Firefox", h + "/.mozilla/firefox"},
           {"Firefox", h + "/snap/firefox/common/.mozilla/firefox"},
           {"Firefox", h + "/.var/app/org.mozilla.firefox/.mozilla/firefox"},
           {"LibreWolf", h + "/.librewolf"},
           {"Waterfox", h + "/.waterfox"}})
    firefox_family(browser, folder, found);
  const std::string& c = dirs.config_home;
  for (const auto& [browser, folder] : std::initializer_list<std::pair<const char*, std::string>>{
           {"Chromium", c + "/chromium"},
           {"Google Chrome", c + "/google-chrome"},
           {"Google Chrome Beta", c + "/google-chrome-beta"},
           {"Brave", c + "/BraveSoftware/Brave-Browser"},
           {"Microsoft Edge", c + "/microsoft-edge"},
           {"Vivaldi", c + "/vivaldi"}})
    chromium_family(browser, folder, found);

  std::map<std::string, int> per_browser;
  for (const Found& f : found) ++per_browser[f.browser];
  std::vector<BrowserBookmarks> out;
  for (Found& f : found) {
    std::string folder = per_browser[f.browser] == 1 ? f.browser : f.browser + " (" + f.profile + ")";
    out.push_back(BrowserBookmarks{folder, std::move(f.roots)});
  }
  return out;
}

}  // namespace lumatap::desktop
