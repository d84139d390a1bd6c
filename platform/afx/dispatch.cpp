// IDispatch from the dispatch map, and control events through the event sink
// map. No C++ exception leaves these functions: a handler's exception becomes
// DISP_E_EXCEPTION with the exception record filled.
#include <array>
#include <cstring>
#include <vector>

#include "afx/cmdtarget.h"
#include "afx/winapp.h"
#include "com/bstr.h"

namespace lumatap::afx {

std::string to_ansi(BSTR text) { return com::bstr_to_ansi(text); }

BSTR ansi_to_new_bstr(LPCSTR text) {
  BSTR out = com::ansi_to_bstr(text ? text : "");
  if (!out) AfxThrowMemoryException();
  return out;
}

HRESULT store_result(VARIANT* out, VARTYPE vt, VARIANT& value) {
  if (vt == VT_EMPTY) {
    VariantClear(&value);
    VariantInit(out);
    return S_OK;
  }
  if (value.vt == vt || vt == VT_VARIANT) {
    *out = value;
    return S_OK;
  }
  VariantInit(out);
  HRESULT hr = VariantChangeType(out, &value, 0, vt);
  VariantClear(&value);
  return hr;
}

}  // namespace lumatap::afx

namespace {

using lumatap::afx::DispArg;
using lumatap::afx::DispThunk;

char16_t fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// ASCII case folding only: the map's names are ASCII.
bool name_matches(const OLECHAR* wide, const char* name) {
  for (;; ++wide, ++name) {
    char16_t a = fold(*wide);
    char16_t b = fold(static_cast<char16_t>(static_cast<unsigned char>(*name)));
    if (a != b) return false;
    if (a == 0) return true;
  }
}

const AFX_DISPMAP* base_of(const AFX_DISPMAP* map) {
  return map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr;
}

const AFX_DISPMAP_ENTRY* entry_by_id(const AFX_DISPMAP* map, DISPID id) {
  if (id <= 0) return nullptr;
  UINT level = HIWORD(static_cast<DWORD>(id));
  UINT index = LOWORD(static_cast<DWORD>(id));
  if (index == 0) return nullptr;
  for (; map && level > 0; --level) map = base_of(map);
  if (!map) return nullptr;
  const AFX_DISPMAP_ENTRY* e = map->lpEntries;
  for (UINT i = 1; e && e->lpszName; ++e, ++i)
    if (i == index) return e;
  return nullptr;
}

void fill_exception(EXCEPINFO* excep, WORD code, SCODE scode, LPCSTR description, LPCSTR source) {
  if (!excep) return;
  std::memset(excep, 0, sizeof *excep);
  excep->wCode = code;
  excep->scode = code ? 0 : scode;
  excep->bstrDescription = lumatap::com::ansi_to_bstr(description ? description : "");
  excep->bstrSource = lumatap::com::ansi_to_bstr(source ? source : "");
}

LPCSTR app_name() {
  LPCSTR name = AfxGetAppName();
  return name ? name : "";
}

// Converts the arguments to the declared types, calls the thunk, puts the
// result. rgvarg holds the arguments last-first.
HRESULT call_entry(CCmdTarget* target, DispThunk thunk, const char* codes, VARTYPE vt_result,
                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep, UINT* arg_err) {
  const size_t declared = std::strlen(codes);
  const UINT given = params->cArgs;
  if (given > declared) return DISP_E_BADPARAMCOUNT;
  if (given < declared) return DISP_E_PARAMNOTOPTIONAL;

  std::array<DispArg, 8> small;
  std::vector<DispArg> large;
  DispArg* args = small.data();
  if (declared > small.size()) {
    large.resize(declared);
    args = large.data();
  }
  size_t converted = 0;
  auto release = [&] {
    for (size_t i = 0; i < converted; ++i)
      if (args[i].owned) VariantClear(&args[i].value);
  };

  for (size_t i = 0; i < declared; ++i, ++converted) {
    const UINT slot = given - 1 - static_cast<UINT>(i);
    VARIANT* src = &params->rgvarg[slot];
    const auto code = static_cast<unsigned char>(codes[i]);
    DispArg& a = args[i];
    a.original = src;
    a.owned = false;
    if (code & VT_MFCBYREF) {
      VARTYPE base = code & ~VT_MFCBYREF;
      a.value.vt = static_cast<VARTYPE>(base | VT_BYREF);
      if (base == VT_VARIANT) {
        a.value.pvarVal = src->vt == (VT_BYREF | VT_VARIANT) ? src->pvarVal : src;
      } else if (src->vt == (VT_BYREF | base) && src->byref) {
        a.value.byref = src->byref;
      } else {
        if (arg_err) *arg_err = slot;
        release();
        return DISP_E_TYPEMISMATCH;
      }
    } else if (code == VT_VARIANT) {
      a.value = (src->vt == (VT_BYREF | VT_VARIANT) && src->pvarVal) ? *src->pvarVal : *src;
    } else if (src->vt == code) {
      a.value = *src;  // already the declared type: read in place
    } else {
      VariantInit(&a.value);
      HRESULT hr = VariantChangeType(&a.value, src, 0, code);
      if (FAILED(hr)) {
        if (arg_err) *arg_err = slot;
        release();
        return hr;
      }
      a.owned = true;
    }
  }

  VARIANT out;
  VariantInit(&out);
  HRESULT hr;
  try {
    hr = thunk(target, args, &out, vt_result);
  } catch (const COleDispatchException& e) {
    fill_exception(excep, e.m_wCode, e.m_scError ? e.m_scError : E_FAIL, e.m_strDescription,
                   e.m_strSource.IsEmpty() ? app_name() : static_cast<LPCSTR>(e.m_strSource));
    if (excep) excep->dwHelpContext = e.m_dwHelpContext;
    hr = DISP_E_EXCEPTION;
  } catch (const COleException& e) {
    fill_exception(excep, 0, e.m_sc, "", app_name());
    hr = DISP_E_EXCEPTION;
  } catch (const std::bad_alloc&) {
    fill_exception(excep, 0, E_OUTOFMEMORY, "Out of memory.", app_name());
    hr = DISP_E_EXCEPTION;
  } catch (const std::exception& e) {
    fill_exception(excep, 0, E_UNEXPECTED, e.what(), app_name());
    hr = DISP_E_EXCEPTION;
  } catch (...) {
    fill_exception(excep, 0, E_UNEXPECTED, "", app_name());
    hr = DISP_E_EXCEPTION;
  }
  release();
  if (FAILED(hr)) {
    VariantClear(&out);
    return hr;
  }
  if (result)
    *result = out;
  else
    VariantClear(&out);
  return hr;
}

}  // namespace

HRESULT CCmdTarget::DispGetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  if (count == 0) return E_INVALIDARG;
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  if (!names[0]) return DISP_E_UNKNOWNNAME;
  UINT level = 0;
  for (const AFX_DISPMAP* map = GetDispatchMap(); map; map = base_of(map), ++level) {
    UINT index = 1;
    for (const AFX_DISPMAP_ENTRY* e = map->lpEntries; e && e->lpszName; ++e, ++index) {
      if (name_matches(names[0], e->lpszName)) {
        ids[0] = static_cast<DISPID>(MAKELONG(static_cast<WORD>(index), static_cast<WORD>(level)));
        // Parameter names are not known: no entry has named parameters.
        return count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
      }
    }
  }
  return DISP_E_UNKNOWNNAME;
}

HRESULT CCmdTarget::DispInvoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                               UINT* arg_err) {
  if (result) VariantInit(result);
  if (!params) return E_INVALIDARG;
  if ((params->cArgs && !params->rgvarg) || params->cNamedArgs > params->cArgs ||
      (params->cNamedArgs && !params->rgdispidNamedArgs))
    return E_INVALIDARG;
  const AFX_DISPMAP_ENTRY* e = entry_by_id(GetDispatchMap(), id);
  if (!e) return DISP_E_MEMBERNOTFOUND;
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  if (params->cNamedArgs &&
      !(put && params->cNamedArgs == 1 && params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT))
    return DISP_E_NONAMEDARGS;

  if (e->lpvtParams) {  // a method
    if (put || !(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
    return call_entry(this, e->pfn, e->lpvtParams, e->vt, params, result, excep, arg_err);
  }
  if (put) {
    if (!e->pfnSet) return DISP_E_MEMBERNOTFOUND;
    if (params->cNamedArgs != 1) return DISP_E_PARAMNOTOPTIONAL;
    const char code[2] = {static_cast<char>(e->vt), 0};
    return call_entry(this, e->pfnSet, code, VT_EMPTY, params, nullptr, excep, arg_err);
  }
  if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) || !e->pfn) return DISP_E_MEMBERNOTFOUND;
  return call_entry(this, e->pfn, "", e->vt, params, result, excep, arg_err);
}

BOOL CCmdTarget::OnEvent(UINT idCtrl, DISPID dispid, DISPPARAMS* params, HRESULT* result) {
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  if (!params) params = &none;
  for (const AFX_EVENTSINKMAP* map = GetEventSinkMap(); map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_EVENTSINKMAP_ENTRY* e = map->lpEntries; e && e->dispEntry.lpszName; ++e) {
      if (e->dispEntry.lDispID != dispid || idCtrl < e->nCtrlIDFirst || idCtrl > e->nCtrlIDLast) continue;
      UINT arg_err = 0;
      HRESULT hr = params->cNamedArgs ? DISP_E_NONAMEDARGS
                                      : call_entry(this, e->dispEntry.pfn, e->dispEntry.lpvtParams, VT_EMPTY,
                                                   params, nullptr, nullptr, &arg_err);
      if (result) *result = hr;
      return TRUE;
    }
  }
  if (result) *result = DISP_E_MEMBERNOTFOUND;
  return FALSE;
}

void CCmdTarget::GetNotSupported() {
  AfxThrowOleDispatchException(0, "Attempted to read a write-only property.");
}
void CCmdTarget::SetNotSupported() {
  AfxThrowOleDispatchException(0, "Attempted to set a read-only property.");
}

// ---------------------------------------------------------------------------

HRESULT COleDispatchImpl::QueryInterface(REFIID riid, void** object) {
  return m_pOuter->ExternalQueryInterface(&riid, object);
}
ULONG COleDispatchImpl::AddRef() { return m_pOuter->ExternalAddRef(); }
ULONG COleDispatchImpl::Release() { return m_pOuter->ExternalRelease(); }

HRESULT COleDispatchImpl::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT COleDispatchImpl::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  return E_NOTIMPL;
}

HRESULT COleDispatchImpl::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!(riid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  return m_pOuter->DispGetIDsOfNames(names, count, ids);
}

HRESULT COleDispatchImpl::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                 VARIANT* result, EXCEPINFO* excep, UINT* arg_err) {
  if (!(riid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  return m_pOuter->DispInvoke(id, flags, params, result, excep, arg_err);
}
