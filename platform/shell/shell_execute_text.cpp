// The text rules of the shell: command-line splitting, Internet shortcut
// files and web addresses. Pure functions over bounded input.
#include <cctype>

#include "shell/shell_execute.h"

namespace lumatap {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Compares byte by byte through tolower; the casts keep bytes above 0x7F valid as its argument.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

// An argument is stored even when it is empty, so a lone "" counts as one. A quote left open runs
// to the end of the line, blanks included.
std::vector<std::string> split_command_line(std::string_view line) {
  std::vector<std::string> args;
  size_t i = 0;
  const size_t n = line.size();
  while (true) {
    while (i < n && is_blank(line[i])) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n) {
      char c = line[i];
      if (!quoted && is_blank(c)) break;
      if (c == '\\') {
        size_t slashes = 0;
        while (i < n && line[i] == '\\') {
          ++slashes;
          ++i;
        }
        if (i < n && line[i] == '"') {
          // Three backslashes and a quote give one backslash and a literal quote. Two give one
          // backslash, and the quote is then read by the next round as a grouping mark.
          arg.append(slashes / 2, '\\');
          if (slashes % 2) {
            arg += '"';
            ++i;
          }
          // An even count leaves the quote to the grouping rule below.
        } else {
          arg.append(slashes, '\\');
        }
        continue;
      }
      if (c == '"') {
        if (quoted && i + 1 < n && line[i + 1] == '"') {
          arg += '"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += c;
      ++i;
    }
    args.push_back(std::move(arg));
  }
  return args;
}

// Returns the first URL key inside the section. Trimming also removes the carriage return of CRLF
// lines, and a key with nothing after the equals sign gives an empty string, not a missing result.
std::optional<std::string> internet_shortcut_url(std::string_view text) {
  bool in_section = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      // Any other header, or one without a closing bracket, ends the section.
      in_section =
          close != std::string_view::npos && iequals(trim(line.substr(1, close - 1)), "InternetShortcut");
      continue;
    }
    if (!in_section) continue;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    if (iequals(trim(line.substr(0, eq)), "URL")) return std::string(trim(line.substr(eq + 1)));
  }
  return std::nullopt;
}

// Compares the whole text before the first colon, so "C:\a.txt" has the scheme "C" and is refused,
// as is a scheme with a blank in front.
bool is_web_address(std::string_view text) {
  size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view scheme = text.substr(0, colon);
  return iequals(scheme, "http") || iequals(scheme, "https") || iequals(scheme, "mailto") ||
         iequals(scheme, "ftp");
}

std::optional<std::string> guessed_web_address(std::string_view text) {
  // A blank or backslash makes it a path or a command, never an address.
  if (text.find_first_of(" \t\\") != std::string_view::npos) return std::nullopt;
  auto starts = [&](std::string_view prefix) {
    return text.size() > prefix.size() && iequals(text.substr(0, prefix.size()), prefix);
  };
  if (starts("www.")) return "http://" + std::string(text);
  if (starts("ftp.")) return "ftp://" + std::string(text);
  return std::nullopt;
}

}  // namespace lumatap
