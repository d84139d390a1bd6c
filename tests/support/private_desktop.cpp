#include "private_desktop.h"

#include <cstdlib>
#include <fstream>

namespace lumatap::test {
namespace fs = std::filesystem;

namespace {

void write(const fs::path& p, const std::string& text, std::ios::openmode mode = std::ios::trunc) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | mode) << text;
}

}  // namespace

PrivateDesktop::PrivateDesktop(const fs::path& dir) : dir_(dir), home_(dir / "home"), share_(dir / "share") {
  // The folders a fresh account's home has: programs create theirs inside.
  for (const char* sub : {".cache", ".config", ".local/share"}) fs::create_directories(home_ / sub);
  fs::create_directories(share_ / "applications");
  // The machine's own entries are hidden the way the desktop lets a user
  // delete one: an entry of the same ID with Hidden=true earlier in the path.
  const fs::path system = "/usr/share/applications";
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(system, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().extension() != ".desktop") continue;
    std::string id = fs::relative(it->path(), system).string();
    for (char& c : id)
      if (c == '/') c = '-';
    write(share_ / "applications" / id,
          "[Desktop Entry]\nType=Application\nName=hidden\nExec=true\nHidden=true\n");
  }
}

void PrivateDesktop::apply() const {
  ::setenv("HOME", home_.c_str(), 1);
  // The system's folder stays in the path: GTK and the sandboxed web process
  // find their schemas and icons there.
  ::setenv("XDG_DATA_DIRS", (share_.string() + ":/usr/share").c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", (dir_ / "etc-xdg").c_str(), 1);
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CURRENT_DESKTOP"}) ::unsetenv(name);
}

void PrivateDesktop::add_application(const std::string& file_name, const std::string& body) const {
  write(share_ / "applications" / file_name, "[Desktop Entry]\nType=Application\n" + body);
}

void PrivateDesktop::add_directory(const std::string& file_name, const std::string& body) const {
  write(share_ / "desktop-directories" / file_name, "[Desktop Entry]\nType=Directory\n" + body);
}

void PrivateDesktop::set_default(const std::string& mime_type, const std::string& desktop_id) const {
  fs::path list = home_ / ".config/mimeapps.list";
  if (!fs::exists(list)) write(list, "[Default Applications]\n");
  write(list, mime_type + "=" + desktop_id + ";\n", std::ios::app);
}

void PrivateDesktop::add_chromium_bookmarks(const std::string& profile, const std::string& json) const {
  write(home_ / ".config/chromium" / profile / "Bookmarks", json);
}

}  // namespace lumatap::test
