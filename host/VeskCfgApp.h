// CVeskCfgApp: Brisklet's application object. Start-up runs the main dialog
// modally and returns FALSE, so no application message loop follows it.
#pragma once
#include "afx/afxwin.h"

class CExternalUI;

class CVeskCfgApp : public CWinApp {
 public:
  CVeskCfgApp();
  // Releases the application's reference to the scripting object.
  ~CVeskCfgApp() override;

  BOOL InitInstance() override;

  // The program's one scripting object (window.external); one reference is
  // the application's. Null until start-up creates it.
  CExternalUI* m_pExternalUI = nullptr;

 protected:
  DECLARE_MESSAGE_MAP()
};
