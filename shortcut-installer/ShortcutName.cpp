#include "ShortcutName.h"

#include "text/text.h"

std::string ShortcutNameFromString(LPCSTR name, UINT code_page) {
  std::string text = name ? name : "";
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    BYTE b = static_cast<BYTE>(text[i]);
    if (IsDBCSLeadByteEx(code_page, b) && i + 1 < text.size()) {
      ++i;
    } else if (b == '\\' || b == '/') {
      start = i + 1;
    }
  }
  std::string last = text.substr(start);
  if (last.find_first_not_of('.') == std::string::npos) last.clear();
  return last;
}
