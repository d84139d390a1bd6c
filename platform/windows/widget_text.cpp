/*
 * Prepares program text for GTK: ANSI becomes UTF-8, and '&' mnemonics become GTK's underscores,
 * so "&Save && a_b" turns into "_Save & a__b".
 */
#include "windows/detail/widget_text.h"

#include "text/text.h"

namespace lumatap::win32::detail {

std::string to_utf8(const std::string& ansi) { return lumatap::ansi_to_utf8(ansi); }

std::string mnemonic_to_gtk(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      if (i + 1 < s.size() && s[i + 1] == '&') {
        out += '&';
        ++i;
      } else {
        out += '_';
      }
    } else if (s[i] == '_') {
      out += "__";
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace lumatap::win32::detail
