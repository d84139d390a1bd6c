// Dialog data exchange: DoDataExchange binds control wrappers to the
// dialog's controls and moves values between members and controls.
#pragma once
#include "afx/afxstr.h"
#include "afx/wnd.h"

class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

  BOOL m_bSaveAndValidate;  // TRUE: controls to members
  CWnd* m_pDlgWnd;

  // The control's window; a missing control fails the exchange.
  HWND PrepareCtrl(int nIDC);
  // Ends the exchange as failed (UpdateData returns FALSE).
  [[noreturn]] void Fail();
};

// Subclasses control nIDC into rControl (once; later exchanges keep it).
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
