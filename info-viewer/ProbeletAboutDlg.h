// Probelet's About box: the program's name, version and icon.
#pragma once
#include "afx/afxwin.h"
#include "resource.h"

class CProbeletAboutDlg : public CDialog {
 public:
  CProbeletAboutDlg();

  enum { IDD = IDD_ABOUTBOX };

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

  DECLARE_MESSAGE_MAP()
};
