#include "VeskCfgApp.h"

#include "BrowserOccManager.h"
#include "DesktopMirror.h"
#include "VeskCfgDlg.h"
#include "afx/olefactory.h"
#include "bridge/ExternalUI.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CVeskCfgApp, CWinApp)
ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CVeskCfgApp::CVeskCfgApp() : CWinApp(nullptr) {}

CVeskCfgApp::~CVeskCfgApp() {
  if (m_pExternalUI) m_pExternalUI->InternalRelease();
}

BOOL CVeskCfgApp::InitInstance() {
  if (!AfxOleInit()) {
    AfxMessageBox(IDP_OLE_INIT_FAILED);
    return FALSE;
  }

  StartDesktopMirror();

  // Kept by the class library's control containment until the process ends.
  auto* manager = new CBrowserOccManager;
  m_pExternalUI = new CExternalUI;
  AfxEnableControlContainer(manager);
  Enable3dControlsStatic();

  // RunEmbedded/RunAutomated take the switch off the command line and mark
  // the program as started for a client. Failures of either branch are ignored.
  if (RunEmbedded() || RunAutomated()) {
    COleObjectFactory::RegisterAll();
  } else {
    COleObjectFactory::UpdateRegistryAll();
  }

  CVeskCfgDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;
  return FALSE;
}
