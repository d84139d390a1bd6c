// A desktop of the test's own for programs that read the user's: a HOME, XDG
// folders whose applications are only those the test adds (the machine's
// are hidden, its other shared data stays reachable), and browser profiles.
// Menu folder names come from the machine unless the test adds its own. apply() points this process's
// environment at it, so the programs the test starts see it.
#pragma once
#include <filesystem>
#include <string>

namespace lumatap::test {

class PrivateDesktop {
 public:
  explicit PrivateDesktop(const std::filesystem::path& dir);

  void apply() const;

  // A desktop entry of the system's applications folder; body follows
  // "[Desktop Entry]\nType=Application\n".
  void add_application(const std::string& file_name, const std::string& body) const;
  // The desktop's name for a main category's menu folder.
  void add_directory(const std::string& file_name, const std::string& body) const;
  // A default application in the user's mimeapps.list.
  void set_default(const std::string& mime_type, const std::string& desktop_id) const;
  // A Chromium profile's Bookmarks file.
  void add_chromium_bookmarks(const std::string& profile, const std::string& json) const;

  const std::filesystem::path& home() const { return home_; }

 private:
  std::filesystem::path dir_, home_, share_;
};

}  // namespace lumatap::test
