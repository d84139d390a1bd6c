// CDialog's modal run, initialisation and default commands.
#include "afx/dialog.h"

#include "afx/ddx.h"
#include "afx/winapp.h"
#include "resources/resources.h"
#include "windows/dialog.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd) : m_pParentWnd(pParentWnd) {
  if (IS_INTRESOURCE(lpszTemplateName)) {
    m_lpszTemplateName = lpszTemplateName;
  } else if (lpszTemplateName) {
    template_name_ = lpszTemplateName;
    m_lpszTemplateName = template_name_;
  }
}

CDialog::~CDialog() = default;

INT_PTR CDialog::DialogProc(HWND hWnd, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  // The dialog's first message: from here on its messages run through the maps.
  auto* dialog = reinterpret_cast<CDialog*>(lParam);
  if (!dialog || (!dialog->m_hWnd && !dialog->SubclassWindow(hWnd))) return TRUE;
  return dialog->OnInitDialog();
}

INT_PTR CDialog::DoModal() {
  HINSTANCE instance = AfxGetResourceHandle();
  HRSRC found = m_lpszTemplateName ? FindResourceA(instance, m_lpszTemplateName, RT_DIALOG) : nullptr;
  const void* bytes = found ? LockResource(LoadResource(instance, found)) : nullptr;
  if (!bytes) return -1;
  size_t size = SizeofResource(instance, found);
  // The companion initialisation record, when the template has one.
  const void* init = nullptr;
  size_t init_size = 0;
  if (HRSRC rec = FindResourceA(instance, m_lpszTemplateName, MAKEINTRESOURCEA(RT_DLGINIT_ID))) {
    init = LockResource(LoadResource(instance, rec));
    init_size = init ? SizeofResource(instance, rec) : 0;
  }

  // Without a parent of its own the dialog belongs to the main window.
  HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  if (!parent) {
    CWnd* main = AfxGetMainWnd();
    if (main && main != this && IsWindow(main->m_hWnd)) parent = main->m_hWnd;
  }

  auto previous = lumatap::win32::set_message_filter(nullptr);
  lumatap::win32::set_message_filter(
      [previous](MSG& msg) { return lumatap::afx::walk_pre_translate(msg) || (previous && previous(msg)); });
  INT_PTR result = lumatap::win32::dialog_box_from_bytes(
      instance, bytes, size, init, init_size, parent, &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
  lumatap::win32::set_message_filter(previous);
  if (m_hWnd) {
    // Creation failed after the dialog had been attached.
    UnsubclassWindow();
  }
  return result;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::EndDialog(int nResult) { ::EndDialog(m_hWnd, nResult); }

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  if (!m_hWnd || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) return FALSE;
  return ::IsDialogMessageA(m_hWnd, pMsg);
}

void CDialog::SetDefID(UINT nID) { SendMessage(DM_SETDEFID, nID, 0); }
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(SendMessage(DM_GETDEFID, 0, 0)); }
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (pWndCtrl) ::SetFocus(pWndCtrl->m_hWnd);
}
void CDialog::NextDlgCtrl() const {
  if (HWND next = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), FALSE)) ::SetFocus(next);
}
void CDialog::PrevDlgCtrl() const {
  if (HWND prev = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), TRUE)) ::SetFocus(prev);
}
