// CWnd: the class library's window object. A window handle is attached to at
// most one permanent CWnd; messages of an attached (subclassed) window go
// through its message-map chain, most derived class first, and what no entry
// takes goes to the window's original procedure. Also CMenu, CDC and
// CPaintDC, the thin wrappers the windows hand out.
#pragma once
#include "afx/afxstr.h"
#include "afx/cmdtarget.h"
#include "base/types.h"
#include "windows/gdi.h"
#include "windows/menu.h"
#include "windows/messages.h"
#include "windows/window.h"

class CDataExchange;
class COleControlSite;

class CMenu : public CObject {
 public:
  CMenu() = default;
  ~CMenu() override = default;

  // A wrapper of the handle; the library keeps it while the handle is in use.
  static CMenu* FromHandle(HMENU hMenu);

  BOOL Attach(HMENU hMenu);
  HMENU Detach();
  HMENU GetSafeHmenu() const { return m_hMenu; }

  BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
  UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
  BOOL DeleteMenu(UINT nPosition, UINT nFlags);
  int GetMenuItemCount() const;
  UINT GetMenuItemID(int nPos) const;
  int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
  UINT GetMenuState(UINT nID, UINT nFlags) const;

  HMENU m_hMenu = nullptr;
};

class CDC : public CObject {
 public:
  CDC() = default;
  ~CDC() override = default;

  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }  // NOLINT

  BOOL DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
  BOOL DrawIcon(POINT point, HICON hIcon) { return ::DrawIcon(m_hDC, point.x, point.y, hIcon); }
  void FillRect(const RECT* rect, HBRUSH brush) { ::FillRect(m_hDC, rect, brush); }

  HDC m_hDC = nullptr;
};

class CWnd;

// Painting inside WM_PAINT: BeginPaint on construction, EndPaint on destruction.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;

  PAINTSTRUCT m_ps{};

 protected:
  HWND m_hWnd;
};

class CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)

 public:
  CWnd();
  // An attached window is detached (and its procedure restored), not destroyed.
  ~CWnd() override;

  HWND m_hWnd = nullptr;
  operator HWND() const { return m_hWnd; }  // NOLINT
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The permanent object of the handle, else a temporary one the library keeps
  // while the handle lives; nullptr for a null handle.
  static CWnd* FromHandle(HWND hWnd);
  static CWnd* FromHandlePermanent(HWND hWnd);
  BOOL Attach(HWND hWndNew);
  HWND Detach();
  // Attaches and routes the window's messages through this object.
  BOOL SubclassWindow(HWND hWnd);
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  HWND UnsubclassWindow();

  // Messages.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  // The current message's default handling.
  LRESULT Default();
  // The class library's pre-translation: TRUE when the message is consumed.
  virtual BOOL PreTranslateMessage(MSG* pMsg);

  // Data exchange (DoDataExchange): FALSE when it failed.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

  // Creation and destruction.
  virtual BOOL DestroyWindow();

  // Text, icons, menus.
  void SetWindowText(LPCTSTR lpszString);
  void GetWindowText(CString& rString) const;
  int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
  int GetWindowTextLength() const;
  HICON SetIcon(HICON hIcon, BOOL bBigIcon);
  HICON GetIcon(BOOL bBigIcon) const;
  CMenu* GetSystemMenu(BOOL bRevert) const;

  // State and geometry.
  BOOL ShowWindow(int nCmdShow);
  BOOL IsWindowVisible() const;
  BOOL IsIconic() const;
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsWindowEnabled() const;
  CWnd* SetFocus();
  void GetClientRect(LPRECT lpRect) const;
  void GetWindowRect(LPRECT lpRect) const;
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
  // Centres on the owner (or parent) when it is visible and not minimised,
  // else in the work area of the screen that holds the window.
  void CenterWindow(CWnd* pAlternateOwner = nullptr);
  void Invalidate(BOOL bErase = TRUE);
  void UpdateWindow();

  // Relatives.
  CWnd* GetDlgItem(int nID) const;
  int GetDlgCtrlID() const;
  CWnd* GetParent() const;
  CWnd* GetTopLevelParent() const;
  // The site of the hosted control behind this window, if it is one.
  COleControlSite* GetControlSite() const;

  // The window procedure every attached window runs.
  static LRESULT AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

 protected:
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // TRUE when the message map handled the message (*pResult is its result).
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // After WM_NCDESTROY, when the object has been detached.
  virtual void PostNcDestroy() {}
  virtual void DoDataExchange(CDataExchange* pDX);

  // Default handlers: the window's default handling of the current message.
  void OnPaint();
  void OnClose();
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnSysCommand(UINT nID, LPARAM lParam);
  HCURSOR OnQueryDragIcon();

  WNDPROC m_pfnSuper = nullptr;  // the procedure a subclassed window had

  DECLARE_MESSAGE_MAP()

  friend class CDialog;
};

namespace lumatap::afx {
// Runs the class library's pre-translation for a queued message: each
// permanent window object from the message's window up to its top-level
// window, innermost first, until one consumes it.
bool walk_pre_translate(MSG& msg);
}  // namespace lumatap::afx
