#include <climits>

#include "remoting/remoting.h"

namespace lumatap::com::remoting {

HRESULT to_wire(const VARIANT& in, WireValue& out, const std::function<std::uint64_t(IDispatch*)>& export_object) {
  VARIANT v;
  VariantInit(&v);
  HRESULT hr = VariantCopyInd(&v, &in);
  if (FAILED(hr)) return hr;
  out = WireValue{};
  hr = S_OK;
  switch (v.vt) {
    case VT_EMPTY: case VT_NULL: out.vt = v.vt; break;
    case VT_I1: out.vt = VT_I4; out.integer = v.cVal; break;
    case VT_UI1: out.vt = VT_I4; out.integer = v.bVal; break;
    case VT_I2: out.vt = VT_I4; out.integer = v.iVal; break;
    case VT_UI2: out.vt = VT_I4; out.integer = v.uiVal; break;
    case VT_I4: out.vt = VT_I4; out.integer = v.lVal; break;
    case VT_INT: out.vt = VT_I4; out.integer = v.intVal; break;
    case VT_UI4: case VT_UINT:
      out.integer = v.vt == VT_UI4 ? v.ulVal : v.uintVal;
      out.vt = out.integer > INT_MAX ? VT_I8 : VT_I4;
      break;
    case VT_I8: out.vt = VT_I8; out.integer = v.llVal; break;
    case VT_UI8: out.vt = VT_R8; out.real = static_cast<double>(v.ullVal); break;
    case VT_R4: out.vt = VT_R8; out.real = v.fltVal; break;
    case VT_R8: case VT_DATE: out.vt = VT_R8; out.real = v.dblVal; break;
    case VT_BOOL: out.vt = VT_BOOL; out.integer = v.boolVal ? -1 : 0; break;
    case VT_ERROR: out.vt = VT_ERROR; out.integer = v.scode; break;
    case VT_BSTR: out.vt = VT_BSTR; out.text = std::u16string(bstr_view(v.bstrVal)); break;
    case VT_DISPATCH: case VT_UNKNOWN: {
      IDispatch* d = nullptr;
      if (v.vt == VT_DISPATCH) {
        d = v.pdispVal;
        if (d) d->AddRef();
      } else if (v.punkVal) {
        v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d));
      }
      out.vt = VT_DISPATCH;
      out.integer = d && export_object ? static_cast<std::int64_t>(export_object(d)) : 0;
      if (d) d->Release();
      if (v.vt == VT_UNKNOWN && v.punkVal && !d) hr = DISP_E_TYPEMISMATCH;
      break;
    }
    default: hr = DISP_E_BADVARTYPE; break;
  }
  VariantClear(&v);
  return hr;
}

void from_wire(const WireValue& w, VARIANT& out, const std::function<IDispatch*(std::uint64_t)>& import_object) {
  VariantInit(&out);
  switch (w.vt) {
    case VT_NULL: out.vt = VT_NULL; break;
    case VT_I4: out.vt = VT_I4; out.lVal = static_cast<LONG>(w.integer); break;
    case VT_I8: out.vt = VT_I8; out.llVal = w.integer; break;
    case VT_R8: out.vt = VT_R8; out.dblVal = w.real; break;
    case VT_BOOL: out.vt = VT_BOOL; out.boolVal = w.integer ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_ERROR: out.vt = VT_ERROR; out.scode = static_cast<SCODE>(w.integer); break;
    case VT_BSTR: out.vt = VT_BSTR; out.bstrVal = alloc_bstr(w.text); break;
    case VT_DISPATCH:
      out.vt = VT_DISPATCH;
      out.pdispVal = w.integer && import_object ? import_object(static_cast<std::uint64_t>(w.integer)) : nullptr;
      break;
    default: break;
  }
}

}  // namespace lumatap::com::remoting
