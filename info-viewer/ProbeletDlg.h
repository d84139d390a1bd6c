// Probelet's main dialog: three lists of the machine's identification as the
// machine-information library reports it, refreshed on demand.
#pragma once
#include "afx/afxwin.h"
#include "resource.h"

class CProbeletDlg : public CDialog {
 public:
  explicit CProbeletDlg(CWnd* pParent = nullptr);

  enum { IDD = IDD_PROBELET_DIALOG };
  CListCtrl m_SystemInfo;
  CListCtrl m_MiscInfo;
  CListCtrl m_BiosInfo;

 protected:
  HICON m_hIcon;

 public:
  ~CProbeletDlg() override;

 protected:
  DECLARE_MESSAGE_MAP()
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  void OnSysCommand(UINT nID, LPARAM lParam);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnRefresh();
};
