#include "import_text.h"

#include "text/text.h"

namespace reg {
namespace {

constexpr std::string_view kVersion5 = "Windows Registry Editor Version 5.00";

// False when a character has no ANSI form.
bool to_ansi(std::u16string_view wide, std::string& out) {
  out.clear();
  if (wide.empty()) return true;
  BOOL lossy = FALSE;
  int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, reinterpret_cast<LPCWSTR>(wide.data()),
                              static_cast<int>(wide.size()), nullptr, 0, nullptr, &lossy);
  if (n <= 0 || lossy) return false;
  out.resize(static_cast<std::size_t>(n));
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, reinterpret_cast<LPCWSTR>(wide.data()),
                      static_cast<int>(wide.size()), out.data(), n, nullptr, &lossy);
  return !lossy;
}

std::u16string utf16le(std::string_view bytes) {
  std::u16string wide(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < wide.size(); ++i)
    wide[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  return wide;
}

}  // namespace

std::optional<std::string> import_text(std::string_view bytes, std::string& error) {
  if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE') return std::string(bytes);
  bytes.remove_prefix(2);
  if (bytes.size() % 2) {
    error = "the UTF-16 text is cut short";
    return std::nullopt;
  }
  std::string out;
  if (!to_ansi(utf16le(bytes), out)) {
    error = "the file holds characters the system code page cannot (" + std::to_string(GetACP()) + ")";
    return std::nullopt;
  }
  return out;
}

bool strings_to_ansi(std::string_view text, lumatap::hive::Document& doc, std::size_t& bad_line) {
  std::string_view head = text.substr(0, text.find('\n'));
  while (!head.empty() && (head.back() == '\r' || head.back() == ' ')) head.remove_suffix(1);
  if (head != kVersion5) return true;
  std::string ansi;
  for (auto& section : doc.sections) {
    for (auto& v : section.values) {
      if (v.remove || (v.type != 2 && v.type != 7)) continue;
      if (v.data.size() % 2 || !to_ansi(utf16le(v.data), ansi)) {
        bad_line = section.line;
        return false;
      }
      v.data = std::move(ansi);
    }
  }
  return true;
}

}  // namespace reg
