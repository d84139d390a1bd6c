#include "ProbeletApp.h"

#include "ProbeletDlg.h"

BEGIN_MESSAGE_MAP(CProbeletApp, CWinApp)
END_MESSAGE_MAP()

CProbeletApp::CProbeletApp() = default;

CProbeletApp theApp;

BOOL CProbeletApp::InitInstance() {
  Enable3dControls();

  CProbeletDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();

  // No message loop of our own after the dialog: the program ends here.
  return FALSE;
}
