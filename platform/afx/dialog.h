// CDialog: a dialog from a template of the program's resources, run modally
// in the platform's dialog loop, with data exchange at initialisation and on
// OK, and the dialog keys (Enter, Escape, Tab) in its pre-translation.
#pragma once
#include "afx/wnd.h"

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

 public:
  CDialog();
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // The EndDialog result; 0 when the quit message ended the loop; -1 when the
  // template is missing or damaged.
  virtual INT_PTR DoModal();
  // The base runs data exchange into the controls (UpdateData(FALSE)); TRUE
  // lets the dialog manager focus the first tab stop.
  virtual BOOL OnInitDialog();
  void EndDialog(int nResult);

  // Enter, Escape and Tab for the dialog and the windows inside it.
  BOOL PreTranslateMessage(MSG* pMsg) override;

  void SetDefID(UINT nID);
  DWORD GetDefID() const;
  void GotoDlgCtrl(CWnd* pWndCtrl);
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;

 protected:
  // OK: data exchange out of the controls, then EndDialog(IDOK) when it succeeded.
  virtual void OnOK();
  virtual void OnCancel();

  LPCTSTR m_lpszTemplateName = nullptr;
  UINT m_nIDHelp = 0;
  CWnd* m_pParentWnd = nullptr;

  DECLARE_MESSAGE_MAP()

 private:
  static INT_PTR DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  CString template_name_;  // keeps a string template name alive
};
