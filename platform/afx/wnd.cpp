// CWnd's handle maps, window procedure and message-map dispatch; CMenu, CPaintDC.
#include "afx/wnd.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "afx/afxmsg.h"
#include "afx/occ.h"
#include "afx/winapp.h"
#include "windows/dialog.h"

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

namespace {

// GUI thread only, as the windows themselves.
std::unordered_map<HWND, CWnd*>& permanent_map() {
  static std::unordered_map<HWND, CWnd*> map;
  return map;
}

// Temporary objects for handles without a permanent one; a stale entry (its
// window gone) is replaced when its handle value comes back.
std::unordered_map<HWND, std::unique_ptr<CWnd>>& temporary_map() {
  static std::unordered_map<HWND, std::unique_ptr<CWnd>> map;
  return map;
}

std::unordered_map<HMENU, std::unique_ptr<CMenu>>& menu_map() {
  static std::unordered_map<HMENU, std::unique_ptr<CMenu>> map;
  return map;
}

// The messages being handled, innermost last, for Default().
struct CurrentMessage {
  HWND hwnd;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};
std::vector<CurrentMessage>& current_messages() {
  static std::vector<CurrentMessage> stack;
  return stack;
}

int run_message_loop(CWinThread* thread) {
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (lumatap::afx::walk_pre_translate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  thread->ExitInstance();
  return static_cast<int>(msg.wParam);
}

void install_library_hooks() {
  static bool done = false;
  if (done) return;
  done = true;
  lumatap::afx::set_window_object_lookup(
      [](HWND hwnd) -> CCmdTarget* { return CWnd::FromHandlePermanent(hwnd); });
  lumatap::afx::set_run_hook(&run_message_loop);
}

bool is_child_window(HWND hwnd) { return (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) != 0; }

}  // namespace

namespace lumatap::afx {

bool walk_pre_translate(MSG& msg) {
  for (HWND h = msg.hwnd; h && IsWindow(h); h = ::GetParent(h)) {
    if (CWnd* w = CWnd::FromHandlePermanent(h); w && w->PreTranslateMessage(&msg)) return true;
    if (!is_child_window(h)) break;  // top-level: its "parent" is its owner
  }
  return false;
}

}  // namespace lumatap::afx

// ---------------------------------------------------------------------------
// CMenu

CMenu* CMenu::FromHandle(HMENU hMenu) {
  if (!hMenu) return nullptr;
  auto& map = menu_map();
  auto& slot = map[hMenu];
  if (!slot) {
    slot = std::make_unique<CMenu>();
    slot->m_hMenu = hMenu;
  }
  return slot.get();
}

BOOL CMenu::Attach(HMENU hMenu) {
  if (!hMenu || m_hMenu) return FALSE;
  m_hMenu = hMenu;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  m_hMenu = nullptr;
  return h;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}
UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
  return ::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable);
}
BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_hMenu, nPosition, nFlags); }
int CMenu::GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }
int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
  char buffer[512];
  int n = ::GetMenuStringA(m_hMenu, nIDItem, buffer, sizeof buffer, nFlags);
  rString = n > 0 ? buffer : "";
  return n;
}

// ---------------------------------------------------------------------------
// CPaintDC

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }
CPaintDC::~CPaintDC() { ::EndPaint(m_hWnd, &m_ps); }

// ---------------------------------------------------------------------------
// CWnd: handles

CWnd::CWnd() { install_library_hooks(); }

CWnd::~CWnd() {
  if (m_hWnd) {
    if (m_pfnSuper)
      UnsubclassWindow();
    else
      Detach();
  }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
  auto& map = permanent_map();
  auto it = map.find(hWnd);
  return it == map.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
  if (!hWnd) return nullptr;
  if (CWnd* w = FromHandlePermanent(hWnd)) return w;
  auto& slot = temporary_map()[hWnd];
  if (!slot) {
    slot = std::make_unique<CWnd>();
    slot->m_hWnd = hWnd;
  }
  return slot.get();
}

BOOL CWnd::Attach(HWND hWndNew) {
  if (!hWndNew || m_hWnd || FromHandlePermanent(hWndNew)) return FALSE;
  temporary_map().erase(hWndNew);
  permanent_map()[hWndNew] = this;
  m_hWnd = hWndNew;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h) {
    auto& map = permanent_map();
    if (auto it = map.find(h); it != map.end() && it->second == this) map.erase(it);
  }
  m_hWnd = nullptr;
  return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (!IsWindow(hWnd) || !Attach(hWnd)) return FALSE;
  auto old = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hWnd, GWLP_WNDPROC));
  if (old != &CWnd::AfxWndProc) {
    m_pfnSuper = old;
    SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::AfxWndProc));
  }
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  return pParent && SubclassWindow(::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)));
}

HWND CWnd::UnsubclassWindow() {
  if (m_pfnSuper && IsWindow(m_hWnd))
    SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

// ---------------------------------------------------------------------------
// CWnd: the window procedure and the message map

LRESULT CWnd::AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  CWnd* w = FromHandlePermanent(hWnd);
  if (!w) return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
  auto& stack = current_messages();
  stack.push_back({hWnd, nMsg, wParam, lParam});
  LRESULT r = w->WindowProc(nMsg, wParam, lParam);
  stack.pop_back();
  if (nMsg == WM_NCDESTROY && FromHandlePermanent(hWnd) == w) {
    // The handle is going: the object lives on without it.
    w->m_pfnSuper = nullptr;
    w->Detach();
    w->PostNcDestroy();
  }
  return r;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
  return OnCmdMsg(LOWORD(wParam), HIWORD(wParam), nullptr, nullptr);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  *pResult = 0;
  if (message == WM_COMMAND) return OnCommand(wParam, lParam);
  const AFX_MSGMAP_ENTRY* e = lumatap::afx::find_message_entry(GetMessageMap(), message, 0, 0);
  if (!e) return FALSE;
  using lumatap::afx::from_pmsg;
  switch (e->nSig) {
    case AfxSig_vv:
      (this->*e->pfn)();
      return TRUE;
    case AfxSig_bv:
      *pResult = (this->*from_pmsg<BOOL()>(e->pfn))();
      return TRUE;
    case AfxSig_iv:
      *pResult = (this->*from_pmsg<int()>(e->pfn))();
      return TRUE;
    case AfxSig_hv:
      *pResult = reinterpret_cast<LRESULT>((this->*from_pmsg<HCURSOR()>(e->pfn))());
      return TRUE;
    case AfxSig_vwl:
      (this->*from_pmsg<void(UINT, LPARAM)>(e->pfn))(static_cast<UINT>(wParam), lParam);
      return TRUE;
    case AfxSig_vwii:
      (this->*from_pmsg<void(UINT, int, int)>(e->pfn))(
          static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return TRUE;
    case AfxSig_lwl:
      *pResult = (this->*from_pmsg<LRESULT(WPARAM, LPARAM)>(e->pfn))(wParam, lParam);
      return TRUE;
    default:
      return FALSE;
  }
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
  const auto& stack = current_messages();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    if (it->hwnd == m_hWnd) return DefWindowProc(it->message, it->wparam, it->lparam);
  return 0;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }
void CWnd::DoDataExchange(CDataExchange*) {}

void CWnd::OnPaint() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }

// The base has no entries: unhandled messages go to the default procedure.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------
// CWnd: operations

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessageA(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  HWND h = m_hWnd;
  BOOL ok = ::DestroyWindow(h);
  // A window not subclassed sends its WM_NCDESTROY past us.
  if (m_hWnd == h) Detach();
  return ok;
}

void CWnd::SetWindowText(LPCTSTR lpszString) { ::SetWindowTextA(m_hWnd, lpszString); }
int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const {
  return ::GetWindowTextA(m_hWnd, lpszStringBuf, nMaxCount);
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
void CWnd::GetWindowText(CString& rString) const {
  int n = GetWindowTextLength();
  std::vector<char> buffer(static_cast<size_t>(n) + 1);
  ::GetWindowTextA(m_hWnd, buffer.data(), n + 1);
  rString = buffer.data();
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
  return reinterpret_cast<HICON>(
      SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}
HICON CWnd::GetIcon(BOOL bBigIcon) const {
  return reinterpret_cast<HICON>(SendMessage(WM_GETICON, bBigIcon ? ICON_BIG : ICON_SMALL, 0));
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }

BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx, cy, nFlags);
}
void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}
void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
  MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  HWND owner = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetParent(m_hWnd);
  bool child = is_child_window(m_hWnd);
  if (!child && (!owner || !::IsWindowVisible(owner) || ::IsIconic(owner))) {
    lumatap::win32::center_in_work_area(m_hWnd);
    return;
  }
  if (!owner) return;
  RECT self, around;
  ::GetWindowRect(m_hWnd, &self);
  if (child) {
    ::GetClientRect(owner, &around);
  } else {
    ::GetWindowRect(owner, &around);
  }
  int w = self.right - self.left, h = self.bottom - self.top;
  int x = (around.left + around.right - w) / 2, y = (around.top + around.bottom - h) / 2;
  if (!child) {
    // Keep it on the owner's screen.
    MONITORINFO mi{sizeof mi, {}, {}, 0};
    if (::GetMonitorInfoA(::MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &mi)) {
      if (x + w > mi.rcWork.right) x = mi.rcWork.right - w;
      if (y + h > mi.rcWork.bottom) y = mi.rcWork.bottom - h;
      if (x < mi.rcWork.left) x = mi.rcWork.left;
      if (y < mi.rcWork.top) y = mi.rcWork.top;
    }
  }
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }

CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOT)); }
COleControlSite* CWnd::GetControlSite() const { return lumatap::afx::control_site_of(m_hWnd); }
