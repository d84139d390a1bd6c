#include "VeskCfgDlg.h"

#include "ContentFit.h"
#include "CtrlKeyFilter.h"
#include "browser/html_document.h"
#include "resources/resources.h"

#include "VeskCfgDlgAutoProxy.h"

IMPLEMENT_DYNAMIC(CVeskCfgDlg, CDialog)

CVeskCfgDlg::CVeskCfgDlg(CWnd* pParent) : CDialog(IDD, pParent) {
  m_hIcon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
}

CVeskCfgDlg::~CVeskCfgDlg() {
  // The proxy must never reach a dialog that is gone.
  if (m_pAutoProxy) m_pAutoProxy->m_pDialog = nullptr;
}

BEGIN_MESSAGE_MAP(CVeskCfgDlg, CDialog)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_CLOSE()
ON_WM_SIZE()
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CVeskCfgDlg, CDialog)
ON_EVENT(CVeskCfgDlg, IDC_BROWSER, DISPID_DOCUMENTCOMPLETE, OnDocumentCompleteBrowser,
         VTS_DISPATCH VTS_PVARIANT)
END_EVENTSINK_MAP()

void CVeskCfgDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_BROWSER, m_browser);
}

BOOL CVeskCfgDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  CString caption;
  caption.LoadString(IDS_CAPTION);
  SetWindowText(caption);

  if (CMenu* menu = GetSystemMenu(FALSE)) {
    menu->EnableMenuItem(SC_MAXIMIZE, MF_BYCOMMAND | MF_GRAYED);
    menu->EnableMenuItem(SC_SIZE, MF_BYCOMMAND | MF_GRAYED);
  }

  if (!m_browser.GetSafeHwnd()) {
    AfxMessageBox(IDS_NEED_BROWSER);
    OnCancel();
    return TRUE;
  }

  m_browser.Navigate("res://brisklet.exe/Default.htm", nullptr, nullptr, nullptr, nullptr);
  return TRUE;
}

BOOL CVeskCfgDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg && brisklet::ctrl_key_filter().Consumes(*pMsg)) return TRUE;
  return CDialog::PreTranslateMessage(pMsg);
}

void CVeskCfgDlg::OnPaint() {
  if (!IsIconic()) {
    CDialog::OnPaint();
    return;
  }
  CPaintDC dc(this);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
  RECT rect;
  GetClientRect(&rect);
  const int x = (rect.right - rect.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (rect.bottom - rect.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
  dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CVeskCfgDlg::OnQueryDragIcon() { return m_hIcon; }

void CVeskCfgDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  if (m_browser.GetSafeHwnd()) m_browser.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER);
}

BOOL CVeskCfgDlg::CanExit() {
  if (m_pAutoProxy) {
    ShowWindow(SW_HIDE);
    return FALSE;
  }
  return TRUE;
}

void CVeskCfgDlg::OnClose() {
  if (CanExit()) CDialog::OnClose();
}

// The OK command never ends the dialog.
void CVeskCfgDlg::OnOK() {}

void CVeskCfgDlg::OnCancel() {
  if (CanExit()) CDialog::OnCancel();
}

void CVeskCfgDlg::OnDocumentCompleteBrowser(LPDISPATCH pDisp, VARIANT* /*URL*/) {
  LPDISPATCH control = m_browser.GetControlDispatch();
  brisklet::OnDocumentComplete(brisklet::content_fit_state(), pDisp, control, GetSafeHwnd(),
                               m_browser.GetSafeHwnd());
  if (control) control->Release();
}
