#include "recommended_list.h"

#include <algorithm>
#include <fstream>

#include "files/paths.h"
#include "registry/registry.h"
#include "text/utf.h"

namespace lumatap::recommendations {
namespace {

// Strict UTF-8 to UTF-16; control characters are refused as they would
// corrupt a list box.
std::optional<std::u16string> utf16_of(std::string_view s) {
  auto out = utf::to_utf16_strict(s);
  if (out && std::any_of(out->begin(), out->end(), [](char16_t c) { return c < 0x20 || c == 0x7F; }))
    return std::nullopt;
  return out;
}

std::optional<Entry> parse_line(std::string_view line) {
  std::size_t t1 = line.find('\t');
  if (t1 == std::string_view::npos) return std::nullopt;
  std::size_t t2 = line.find('\t', t1 + 1);
  if (t2 == std::string_view::npos || line.find('\t', t2 + 1) != std::string_view::npos) return std::nullopt;
  std::string_view kind = line.substr(0, t1), title = line.substr(t1 + 1, t2 - t1 - 1),
                   target = line.substr(t2 + 1);
  if (title.empty() || target.empty() || title.size() > kMaxFieldBytes || target.size() > kMaxFieldBytes)
    return std::nullopt;
  auto k = utf16_of(kind);
  auto t = utf16_of(title);
  auto p = utf16_of(target);
  if (!k || !t || !p) return std::nullopt;
  auto kk = kind_of(*k);
  if (!kk) return std::nullopt;
  return Entry{*kk, std::move(*t), std::move(*p)};
}

}  // namespace

std::optional<Kind> kind_of(std::u16string_view text) {
  auto is = [&](std::u16string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      char16_t c = text[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      if (c != word[i]) return false;
    }
    return true;
  };
  if (is(u"web")) return Kind::web;
  if (is(u"app")) return Kind::app;
  return std::nullopt;
}

std::vector<Entry> parse_list(std::string_view content) {
  std::vector<Entry> entries;
  if (content.size() > kMaxFileBytes) return {};
  // A byte-order mark is what some editors put in front of UTF-8.
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  while (!content.empty()) {
    std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    auto entry = parse_line(line);
    if (!entry || entries.size() == kMaxEntries) return {};
    entries.push_back(std::move(*entry));
  }
  return entries;
}

std::optional<std::string> list_path() {
  std::string dir = "C:\\Program Files";
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0, KEY_READ, &key) ==
      ERROR_SUCCESS) {
    char buf[MAX_PATH];
    DWORD type = 0, size = sizeof buf;
    if (RegQueryValueExA(key, "ProgramFilesDir", nullptr, &type, reinterpret_cast<LPBYTE>(buf), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ && size > 0) {
      std::string value(buf, size);
      value.resize(value.find('\0') == std::string::npos ? value.size() : value.find('\0'));
      if (!value.empty()) dir = value;
    }
    RegCloseKey(key);
  }
  if (dir.back() != '\\') dir += '\\';
  return dos_to_unix(dir + "Ketrel\\Lumatap Button Support\\recommended.txt");
}

std::vector<Entry> read_list(const std::string& unix_path) {
  std::ifstream in(unix_path, std::ios::binary);
  if (!in) return {};
  std::string content(kMaxFileBytes + 1, '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  content.resize(static_cast<std::size_t>(in.gcount()));
  if (content.size() > kMaxFileBytes) return {};
  return parse_list(content);
}

}  // namespace lumatap::recommendations
