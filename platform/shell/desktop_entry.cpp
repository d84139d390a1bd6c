#include "shell/desktop_entry.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/prefix.h"
#include "files/paths.h"
#include "shell/detail/desktop_entry_icon.h"
#include "shell/shell_execute.h"
#include "shell/shelllink_format.h"
#include "text/text.h"

namespace fs = std::filesystem;

namespace lumatap::shell {
namespace {

// One entry per link file, whatever its name holds: FNV-1a of its path.
std::string entry_id(const std::string& unix_link) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : unix_link) h = (h ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return std::string("lumatap-link-") + hex;
}

// A line break or control character in a value would end or break the entry.
std::string value_text(const std::string& text) {
  std::string out;
  for (char c : text) out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  return out;
}

bool write_atomically(const fs::path& file, const std::string& text) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  fs::path temp = file;
  temp += ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  fs::rename(temp, file, ec);
  return !ec;
}

}  // namespace

std::string user_data_dir() {
  if (const char* d = std::getenv("XDG_DATA_HOME"); d && *d == '/') return d;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.local/share";
}

std::string desktop_exec_value(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& arg : argv) {
    if (!line.empty()) line += ' ';
    line += '"';
    for (char c : arg) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') line += '\\';
      line += c;
      if (c == '%') line += '%';
    }
    line += '"';
  }
  // The string value's own escape of the backslash.
  std::string value;
  for (char c : line) value += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return value_text(value);
}

bool publish_link_in_desktop_menu(std::string_view link_dos_path) {
  auto link = read_shell_link(link_dos_path);
  auto unix_link = dos_to_unix(link_dos_path);
  if (!link || !unix_link || link->target.empty()) return false;
  // The file name without ".lnk" (".lnk" alone is a link without a name).
  std::string name = fs::path(*unix_link).filename().string();
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".lnk") == 0) name.resize(name.size() - 4);
  if (name.empty()) return false;  // a menu has nothing to show for it

  auto full = dos_full_path(link->target);
  auto target = dos_to_unix(full ? *full : link->target);
  if (!target) return false;
  // The installation the link belongs to is the one its target runs in.
  std::vector<std::string> argv{"env", "LUMATAP_PREFIX=" + prefix_dir()};
  if (const char* build = std::getenv("LUMATAP_BUILD_DIR"); build && *build)
    argv.push_back(std::string("LUMATAP_BUILD_DIR=") + build);
  argv.push_back(*target);
  for (const std::string& a : split_command_line(link->arguments)) argv.push_back(ansi_to_utf8(a));

  std::string id = entry_id(*unix_link);
  fs::path data = user_data_dir();
  std::string entry = "[Desktop Entry]\nType=Application\nName=" + value_text(name) + "\n";
  if (!link->description.empty()) entry += "Comment=" + value_text(ansi_to_utf8(link->description)) + "\n";
  if (!link->icon_location.empty() && write_icon_theme_images(link->icon_location, link->icon_index,
                                                               data / "icons/hicolor", id))
    entry += "Icon=" + id + "\n";
  // The menu shows the entry only while its program is there to start.
  std::string try_exec;
  for (char c : *target) try_exec += c == '\\' ? std::string("\\\\") : std::string(1, c);
  entry += "TryExec=" + value_text(try_exec) + "\n";
  entry += "Exec=" + desktop_exec_value(argv) + "\nTerminal=false\n";
  entry += "X-Lumatap-Link=" + value_text(*unix_link) + "\n";
  return write_atomically(data / "applications" / (id + ".desktop"), entry);
}

}  // namespace lumatap::shell
