#include "WebBrowser2.h"

#include "browser/browser.h"
#include "com/variant.h"

IMPLEMENT_DYNCREATE(CWebBrowser2, CWnd)

CWebBrowser2::CWebBrowser2() {
  // The control class must be known before the first dialog template names it.
  static const bool registered = (lumatap::browser::register_browser_control(), true);
  static_cast<void>(registered);
}

CWebBrowser2::~CWebBrowser2() = default;

CLSID const& CWebBrowser2::GetClsid() { return CLSID_WebBrowser; }

LPDISPATCH CWebBrowser2::GetControlDispatch() const {
  COleControlSite* site = GetControlSite();
  return site ? site->GetControlDispatch() : nullptr;
}

void CWebBrowser2::Navigate(LPCTSTR URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData,
                            VARIANT* Headers) {
  LPDISPATCH control = GetControlDispatch();
  if (!control) return;
  VARIANT missing;
  VariantInit(&missing);
  missing.vt = VT_ERROR;
  missing.scode = DISP_E_PARAMNOTFOUND;
  // Dispatch takes the arguments last-first: four VARIANT* after the address.
  VARIANT args[5];
  VARIANT* optional[4] = {Headers, PostData, TargetFrameName, Flags};
  for (int i = 0; i < 4; ++i) {
    if (optional[i]) {
      args[i].vt = VT_BYREF | VT_VARIANT;
      args[i].pvarVal = optional[i];
    } else {
      args[i] = missing;
    }
  }
  args[4].vt = VT_BSTR;
  args[4].bstrVal = CString(URL).AllocSysString();
  DISPPARAMS params{args, nullptr, 5, 0};
  control->Invoke(DISPID_NAVIGATE, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  SysFreeString(args[4].bstrVal);
  control->Release();
}
