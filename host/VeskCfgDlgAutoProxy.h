// CVeskCfgDlgAutoProxy: the "Brisklet.Application" automation object. It has
// no methods or properties; a client holding it keeps the running window
// alive, and its release ends the program.
#pragma once
#include "afx/afxwin.h"
#include "afx/olefactory.h"

class CVeskCfgDlg;

class CVeskCfgDlgAutoProxy : public CCmdTarget {
  DECLARE_DYNCREATE(CVeskCfgDlgAutoProxy)

 public:
  // Made by the class factory on a client's creation request.
  CVeskCfgDlgAutoProxy();

  // Not owned; cleared by the dialog when it goes first.
  CVeskCfgDlg* m_pDialog = nullptr;

  void OnFinalRelease() override;

 protected:
  ~CVeskCfgDlgAutoProxy() override;

  DECLARE_MESSAGE_MAP()
  DECLARE_DISPATCH_MAP()
  DECLARE_INTERFACE_MAP()
  DECLARE_OLECREATE(CVeskCfgDlgAutoProxy)
};

// {53319395-76CD-11D2-8777-000000000000}
inline constexpr IID IID_IVeskCfg = {0x53319395, 0x76cd, 0x11d2, {0x87, 0x77, 0, 0, 0, 0, 0, 0}};
