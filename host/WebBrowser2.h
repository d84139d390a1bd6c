// CWebBrowser2: the thin window wrapper through which the dialog talks to
// the web browser control {8856F961-340A-11D0-A96B-00C04FD705A2}.
#pragma once
#include "afx/afxwin.h"

class CWebBrowser2 : public CWnd {
  DECLARE_DYNCREATE(CWebBrowser2)

 public:
  CWebBrowser2();
  ~CWebBrowser2() override;

  static CLSID const& GetClsid();

  // Dispatch member 104. Null optional arguments go out as absent.
  void Navigate(LPCTSTR URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData, VARIANT* Headers);

  // The control object's IDispatch with a reference, or null when there is no control.
  LPDISPATCH GetControlDispatch() const;
};
