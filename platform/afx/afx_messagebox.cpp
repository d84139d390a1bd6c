// AfxMessageBox: the platform message box, captioned with the executable's
// base name, with the symbol the class library picks for the buttons asked.
#include <string>

#include "afx/winapp.h"
#include "afx/wnd.h"
#include "files/files.h"
#include "resources/resources.h"
#include "windows/message_box.h"

namespace {

std::string exe_caption() {
  if (CWinApp* app = AfxGetApp(); app && app->m_pszExeName && *app->m_pszExeName) return app->m_pszExeName;
  char path[4096];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string full(path, n < sizeof path ? n : 0);
  size_t slash = full.find_last_of("\\/");
  std::string base = slash == std::string::npos ? full : full.substr(slash + 1);
  size_t dot = base.rfind('.');
  return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

UINT with_default_icon(UINT type) {
  if (type & MB_ICONMASK) return type;
  switch (type & MB_TYPEMASK) {
    case MB_OK:
    case MB_OKCANCEL:
      return type | MB_ICONEXCLAMATION;
    case MB_YESNO:
    case MB_YESNOCANCEL:
      return type | MB_ICONQUESTION;
    default:
      return type;
  }
}

HWND owner_window() {
  CWnd* main = AfxGetMainWnd();
  if (main && IsWindow(main->m_hWnd)) return main->m_hWnd;
  return GetActiveWindow();
}

}  // namespace

int AfxMessageBox(LPCTSTR text, UINT type, UINT) {
  std::string caption = exe_caption();
  return MessageBoxA(owner_window(), text ? text : "", caption.c_str(), with_default_icon(type));
}

int AfxMessageBox(UINT id_prompt, UINT type, UINT id_help) {
  CString text;
  text.LoadString(id_prompt);
  return AfxMessageBox(static_cast<LPCTSTR>(text), type, id_help);
}
