// Probelet's application: runs the main dialog from start-up and ends.
#pragma once
#include "afx/afxwin.h"

class CProbeletApp : public CWinApp {
 public:
  CProbeletApp();

  BOOL InitInstance() override;

  DECLARE_MESSAGE_MAP()
};

extern CProbeletApp theApp;
