#include "BrowserControlSite.h"

#include "CtrlKeyFilter.h"
#include "VeskCfgApp.h"
#include "bridge/ExternalUI.h"
#include "windows/window.h"

CBrowserControlSite::CBrowserControlSite(COleControlContainer* pCtrlCont) : COleControlSite(pCtrlCont) {}

CBrowserControlSite::~CBrowserControlSite() = default;

BEGIN_INTERFACE_MAP(CBrowserControlSite, COleControlSite)
INTERFACE_PART(CBrowserControlSite, IID_IDocHostUIHandler, DocHostUIHandler)
END_INTERFACE_MAP()

ULONG CBrowserControlSite::XDocHostUIHandler::AddRef() {
  METHOD_PROLOGUE(CBrowserControlSite, DocHostUIHandler)
  return pThis->ExternalAddRef();
}

ULONG CBrowserControlSite::XDocHostUIHandler::Release() {
  METHOD_PROLOGUE(CBrowserControlSite, DocHostUIHandler)
  return pThis->ExternalRelease();
}

HRESULT CBrowserControlSite::XDocHostUIHandler::QueryInterface(REFIID iid, LPVOID* ppvObj) {
  METHOD_PROLOGUE(CBrowserControlSite, DocHostUIHandler)
  return pThis->ExternalQueryInterface(&iid, ppvObj);
}

// No context menu anywhere.
HRESULT CBrowserControlSite::XDocHostUIHandler::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) {
  return S_OK;
}

HRESULT CBrowserControlSite::XDocHostUIHandler::GetHostInfo(DOCHOSTUIINFO* pInfo) {
  if (!pInfo) return E_POINTER;
  // No text selection, no three-dimensional frame borders.
  pInfo->dwFlags = DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_NO3DBORDER;
  pInfo->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
  return S_OK;
}

// The host claims the user interface: the browser shows no menus or toolbars.
HRESULT CBrowserControlSite::XDocHostUIHandler::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*,
                                                       IOleInPlaceFrame*, IOleInPlaceUIWindow*) {
  return S_OK;
}

HRESULT CBrowserControlSite::XDocHostUIHandler::HideUI() { return S_OK; }

HRESULT CBrowserControlSite::XDocHostUIHandler::UpdateUI() { return S_OK; }

HRESULT CBrowserControlSite::XDocHostUIHandler::EnableModeless(BOOL) { return E_NOTIMPL; }

HRESULT CBrowserControlSite::XDocHostUIHandler::OnDocWindowActivate(BOOL) { return E_NOTIMPL; }

HRESULT CBrowserControlSite::XDocHostUIHandler::OnFrameWindowActivate(BOOL) { return E_NOTIMPL; }

HRESULT CBrowserControlSite::XDocHostUIHandler::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) {
  return E_NOTIMPL;
}

// The browser-side twin of the dialog's Ctrl filter, on the live Ctrl state.
HRESULT CBrowserControlSite::XDocHostUIHandler::TranslateAccelerator(LPMSG lpMsg, const GUID*, DWORD) {
  if (GetKeyState(VK_CONTROL) >= 0) return S_FALSE;
  if (lpMsg && brisklet::IsClipboardKey(lpMsg->wParam)) return S_FALSE;
  return S_OK;
}

HRESULT CBrowserControlSite::XDocHostUIHandler::GetOptionKeyPath(LPOLESTR*, DWORD) { return E_NOTIMPL; }

HRESULT CBrowserControlSite::XDocHostUIHandler::GetDropTarget(IDropTarget*, IDropTarget**) {
  return E_NOTIMPL;
}

// Every document in every frame gets the program's one scripting object.
HRESULT CBrowserControlSite::XDocHostUIHandler::GetExternal(IDispatch** ppDispatch) {
  if (!ppDispatch) return E_POINTER;
  *ppDispatch = nullptr;
  auto* app = static_cast<CVeskCfgApp*>(AfxGetApp());
  if (app && app->m_pExternalUI) {
    LPVOID dispatch = nullptr;
    if (SUCCEEDED(app->m_pExternalUI->ExternalQueryInterface(&IID_IDispatch, &dispatch)))
      *ppDispatch = static_cast<IDispatch*>(dispatch);
  }
  return S_OK;
}

HRESULT CBrowserControlSite::XDocHostUIHandler::TranslateUrl(DWORD, LPWSTR, LPWSTR*) { return E_NOTIMPL; }

HRESULT CBrowserControlSite::XDocHostUIHandler::FilterDataObject(IDataObject*, IDataObject** ppDORet) {
  if (!ppDORet) return S_FALSE;
  *ppDORet = nullptr;
  return S_OK;
}
