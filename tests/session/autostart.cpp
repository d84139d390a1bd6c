#include "autostart.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace lumatap::test {
namespace {

// The keys of the [Desktop Entry] group.
std::map<std::string, std::string> read_entry(const fs::path& file) {
  std::map<std::string, std::string> keys;
  std::ifstream in(file);
  std::string line;
  bool in_group = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      in_group = line == "[Desktop Entry]";
      continue;
    }
    std::size_t eq = line.find('=');
    if (!in_group || eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    value.erase(0, value.find_first_not_of(' '));
    keys.emplace(key, value);
  }
  return keys;
}

std::vector<std::string> list(const std::string& value) {
  std::vector<std::string> out;
  std::stringstream s(value);
  std::string item;
  while (std::getline(s, item, ';'))
    if (!item.empty()) out.push_back(item);
  return out;
}

bool contains(const std::string& value, const std::string& desktop) {
  for (const std::string& d : list(value))
    if (d == desktop) return true;
  return false;
}

bool program_exists(const std::string& program) {
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::stringstream s(path ? path : "");
  std::string dir;
  while (std::getline(s, dir, ':'))
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

// A string value's escapes: \s \n \t \r \\.
std::string unescape(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    char c = value[++i];
    out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
  }
  return out;
}

}  // namespace

std::vector<std::string> split_exec(const std::string& value) {
  std::string text = unescape(value);
  std::vector<std::string> args;
  std::string arg;
  bool have = false, quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < text.size()) {
        arg += text[++i];
      } else {
        arg += c;
      }
    } else if (c == '"') {
      quoted = have = true;
    } else if (c == ' ' || c == '\t') {
      if (have) args.push_back(arg);
      arg.clear();
      have = false;
    } else if (c == '%' && i + 1 < text.size()) {
      // Field codes: a session manager has no files or addresses to pass.
      if (text[++i] == '%') {
        arg += '%';
        have = true;
      }
    } else {
      arg += c;
      have = true;
    }
  }
  if (have) args.push_back(arg);
  return args;
}

std::vector<std::string> entry_exec(const fs::path& entry) { return split_exec(read_entry(entry)["Exec"]); }

std::vector<AutostartCommand> autostart_commands(const std::vector<fs::path>& folders, const std::string& desktop) {
  std::vector<AutostartCommand> out;
  std::set<std::string> seen;
  for (const fs::path& folder : folders) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
      std::string name = e.path().filename().string();
      if (!name.ends_with(".desktop") || !seen.insert(name).second) continue;
      auto keys = read_entry(e.path());
      if (keys["Hidden"] == "true") continue;
      if (keys.count("OnlyShowIn") && !contains(keys["OnlyShowIn"], desktop)) continue;
      if (contains(keys["NotShowIn"], desktop)) continue;
      if (keys.count("TryExec") && !program_exists(unescape(keys["TryExec"]))) continue;
      auto argv = split_exec(keys["Exec"]);
      if (!argv.empty()) out.push_back({e.path(), argv});
    }
  }
  return out;
}

}  // namespace lumatap::test
