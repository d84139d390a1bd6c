// CVeskCfgDlg: Brisklet's only window, a modal dialog whose client area is
// the web browser control showing the configuration pages.
#pragma once
#include "WebBrowser2.h"
#include "afx/afxwin.h"
#include "resource.h"

class CVeskCfgDlgAutoProxy;

class CVeskCfgDlg : public CDialog {
  DECLARE_DYNAMIC(CVeskCfgDlg)

 public:
  explicit CVeskCfgDlg(CWnd* pParent = nullptr);
  // Clears the proxy's dialog link, so the proxy never reaches a gone dialog.
  ~CVeskCfgDlg() override;

  enum { IDD = IDD_VESKCFG_DIALOG };

  CWebBrowser2 m_browser;
  // Set by the automation proxy while it lives; not owned.
  CVeskCfgDlgAutoProxy* m_pAutoProxy = nullptr;
  HICON m_hIcon = nullptr;

  // The Ctrl filter, then the dialog keys.
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // While an automation client holds the program, closing only hides the window.
  BOOL CanExit();

  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnClose();
  void OnSize(UINT nType, int cx, int cy);
  void OnDocumentCompleteBrowser(LPDISPATCH pDisp, VARIANT* URL);

  DECLARE_MESSAGE_MAP()
  DECLARE_EVENTSINK_MAP()
};
