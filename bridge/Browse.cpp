#include "Browse.h"

#include <cstring>
#include <vector>

#include "afx/filedialog.h"
#include "files/files.h"
#include "files/shell_folders.h"
#include "windows/messages.h"

namespace {

// The special folder without creating it, else the Windows directory.
CString StartFolder(int csidl) {
  char path[MAX_PATH] = {};
  if (SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE)) return CString(path);
  std::vector<char> windows(MAX_PATH, '\0');
  UINT needed = GetWindowsDirectoryA(windows.data(), MAX_PATH);
  if (needed > MAX_PATH) {
    windows.assign(needed, '\0');
    GetWindowsDirectoryA(windows.data(), needed);
  }
  return CString(windows.data());
}

}  // namespace

CString BrowseForFile(LPCSTR kind) {
  kind = kind ? kind : "";
  CString title;
  title.LoadString(IDS_BROWSE_TITLE);
  CString filter;
  filter.LoadString(IDS_BROWSE_FILTER);
  CString def_ext = "exe";
  CString start;

  if (std::strcmp(kind, "document") == 0) {
    for (int field = 0; field < 4; ++field) {
      int bar = filter.Find('|');
      filter = bar < 0 ? CString() : filter.Mid(bar + 1);
    }
    start = StartFolder(CSIDL_PERSONAL);
    def_ext.Empty();
    start += "\\*.*";
  } else if (std::strcmp(kind, "program") == 0) {
    start = StartFolder(CSIDL_DESKTOPDIRECTORY);
    start += "\\*.";
    start += def_ext;
  }

  CFileDialog dialog(TRUE, def_ext.IsEmpty() ? nullptr : static_cast<LPCTSTR>(def_ext),
                     start.IsEmpty() ? nullptr : static_cast<LPCTSTR>(start),
                     OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY, filter);
  dialog.m_ofn.lpstrTitle = title;
  if (dialog.DoModal() == IDOK) return dialog.GetPathName();
  return CString();
}
