// CListCtrl's operations and the list-view dump for tests.
#include "afx/listctrl.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "windows/dialog.h"

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

namespace {

std::string item_text(HWND list, int row, int sub) {
  std::vector<char> buffer(256);
  for (;;) {
    LVITEMA item{};
    item.iSubItem = sub;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    auto n = static_cast<size_t>(
        SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
    if (n + 1 < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

int column_count(HWND list) {
  int n = 0;
  for (;; ++n) {
    LVCOLUMNA col{};
    col.mask = LVCF_WIDTH;
    if (!SendMessageA(list, LVM_GETCOLUMNA, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(&col))) return n;
  }
}

bool is_list_view(HWND hwnd) {
  char name[64];
  return GetClassNameA(hwnd, name, sizeof name) > 0 && std::string_view(name) == WC_LISTVIEWA;
}

void dump_list_views(HWND changed) {
  const char* path = std::getenv("LUMATAP_DUMP_LISTVIEWS");
  if (!path || !*path) return;
  static unsigned long changes = 0;
  std::string out = "change " + std::to_string(++changes) + "\n";
  HWND parent = GetParent(changed);
  for (HWND c = parent ? GetWindow(parent, GW_CHILD) : changed; c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!is_list_view(c)) continue;
    int id = GetDlgCtrlID(c);
    int rows = static_cast<int>(SendMessageA(c, LVM_GETITEMCOUNT, 0, 0));
    int cols = column_count(c);
    out += "list " + std::to_string(id) + " rows " + std::to_string(rows) + " cols " + std::to_string(cols) +
           "\n";
    for (int r = 0; r < rows; ++r) {
      out += std::to_string(id) + "\t" + std::to_string(r);
      for (int s = 0; s < (cols > 0 ? cols : 1); ++s) out += "\t" + item_text(c, r, s);
      out += "\n";
    }
    if (!parent) break;
  }
  // Written aside and renamed, so a reader never sees half a state.
  std::string tmp = std::string(path) + ".tmp";
  if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    std::rename(tmp.c_str(), path);
  }
}

bool changes_rows(UINT message) {
  switch (message) {
    case LVM_INSERTITEMA:
    case LVM_SETITEMA:
    case LVM_SETITEMTEXTA:
    case LVM_DELETEITEM:
    case LVM_DELETEALLITEMS:
    case LVM_INSERTCOLUMNA:
    case LVM_DELETECOLUMN:
      return true;
    default:
      return false;
  }
}

}  // namespace

LRESULT CListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND self = m_hWnd;
  LRESULT r = CWnd::WindowProc(message, wParam, lParam);
  if (changes_rows(message) && IsWindow(self)) dump_list_views(self);
  return r;
}

int CListCtrl::InsertColumn(int nCol, const LVCOLUMNA* pColumn) {
  return static_cast<int>(
      SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(pColumn)));
}

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem) {
  LVCOLUMNA col{};
  col.mask = LVCF_FMT | LVCF_TEXT;
  col.fmt = nFormat;
  col.pszText = const_cast<LPSTR>(lpszColumnHeading);
  if (nWidth != -1) {
    col.mask |= LVCF_WIDTH;
    col.cx = nWidth;
  }
  if (nSubItem != -1) {
    col.mask |= LVCF_SUBITEM;
    col.iSubItem = nSubItem;
  }
  return InsertColumn(nCol, &col);
}

int CListCtrl::InsertItem(const LVITEMA* pItem) {
  return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(pItem)));
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  item.iItem = nItem;
  item.pszText = const_cast<LPSTR>(lpszItem);
  return InsertItem(&item);
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText) {
  LVITEMA item{};
  item.iSubItem = nSubItem;
  item.pszText = const_cast<LPSTR>(lpszText);
  return static_cast<BOOL>(
      SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::DeleteItem(int nItem) {
  return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(nItem), 0));
}
BOOL CListCtrl::DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS, 0, 0)); }
int CListCtrl::GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT, 0, 0)); }

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  return CString(item_text(m_hWnd, nItem, nSubItem).c_str());
}

int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const {
  LVITEMA item{};
  item.iSubItem = nSubItem;
  item.pszText = lpszText;
  item.cchTextMax = nLen;
  return static_cast<int>(
      SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

int CListCtrl::GetColumnWidth(int nCol) const {
  return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(nCol), 0));
}
BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
  return static_cast<BOOL>(
      SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nCol), MAKELPARAM(static_cast<WORD>(cx), 0)));
}
