#include "VeskCfgDlgAutoProxy.h"

#include "VeskCfgDlg.h"

IMPLEMENT_DYNCREATE(CVeskCfgDlgAutoProxy, CCmdTarget)

CVeskCfgDlgAutoProxy::CVeskCfgDlgAutoProxy() {
  EnableAutomation();
  // Keeps the program running while the client holds this object.
  AfxOleLockApp();
  // The client reaches the program through its main window, the dialog.
  CWinApp* app = AfxGetApp();
  m_pDialog = app ? DYNAMIC_DOWNCAST(CVeskCfgDlg, app->m_pMainWnd) : nullptr;
  if (m_pDialog) m_pDialog->m_pAutoProxy = this;
}

CVeskCfgDlgAutoProxy::~CVeskCfgDlgAutoProxy() {
  if (m_pDialog) m_pDialog->m_pAutoProxy = nullptr;
  AfxOleUnlockApp();
}

void CVeskCfgDlgAutoProxy::OnFinalRelease() { CCmdTarget::OnFinalRelease(); }

BEGIN_MESSAGE_MAP(CVeskCfgDlgAutoProxy, CCmdTarget)
END_MESSAGE_MAP()

BEGIN_DISPATCH_MAP(CVeskCfgDlgAutoProxy, CCmdTarget)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(CVeskCfgDlgAutoProxy, CCmdTarget)
INTERFACE_PART(CVeskCfgDlgAutoProxy, IID_IVeskCfg, Dispatch)
END_INTERFACE_MAP()

// {53319393-76CD-11D2-8777-000000000000}
IMPLEMENT_OLECREATE(CVeskCfgDlgAutoProxy, "Brisklet.Application", 0x53319393, 0x76cd, 0x11d2, 0x87, 0x77, 0,
                    0, 0, 0, 0, 0)
