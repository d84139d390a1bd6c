// CListCtrl: the report-style list view control through its messages.
//
// Test hook: with LUMATAP_DUMP_LISTVIEWS=path in the environment, every change
// to a list view wrapped by a CListCtrl rewrites that file with the rows of all
// list views of the same dialog, read back from the controls:
//   change N
//   list ID rows R cols C
//   ID<TAB>ROW<TAB>TEXT0<TAB>TEXT1...
// N counts the changes of the process, so a reader can tell a new state.
#pragma once
#include "afx/afxstr.h"
#include "afx/wnd.h"
#include "windows/listview.h"

class CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)

 public:
  CListCtrl() = default;
  ~CListCtrl() override = default;

  // nWidth -1: the control's default width; nSubItem -1: none given.
  int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                   int nSubItem = -1);
  int InsertColumn(int nCol, const LVCOLUMNA* pColumn);
  // The new row's index, -1 on failure.
  int InsertItem(int nItem, LPCTSTR lpszItem);
  int InsertItem(const LVITEMA* pItem);
  BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  CString GetItemText(int nItem, int nSubItem) const;
  int GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const;
  int GetColumnWidth(int nCol) const;
  BOOL SetColumnWidth(int nCol, int cx);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
