#include "browser/extension/values.h"

#include <cmath>
#include <string>

#include "browser/extension/bridge_codes.h"
#include "com/bstr.h"
#include "win32/utf.h"

namespace lumatap::browser::extension {

namespace {

bool as_text(JSCValue* value, VARIANT& out) {
  gchar* s = jsc_value_to_string(value);
  out.vt = VT_BSTR;
  out.bstrVal = com::alloc_bstr(utf::to_utf16(s));
  g_free(s);
  return true;
}

}  // namespace

std::uint64_t handle_number(double d) {
  // Handles are counted from 1, far below the largest whole double.
  if (!(d >= 1 && d <= 9007199254740992.0)) return 0;
  return static_cast<std::uint64_t>(d);
}

bool from_js(JSCValue* value, VARIANT& out, const ObjectOfHandle& object_of) {
  VariantInit(&out);
  // The common case first: each test is a call into the engine.
  if (jsc_value_is_string(value)) return as_text(value, out);
  if (jsc_value_is_undefined(value)) return true;
  if (jsc_value_is_null(value)) {
    out.vt = VT_NULL;
    return true;
  }
  if (jsc_value_is_boolean(value)) {
    out.vt = VT_BOOL;
    out.boolVal = jsc_value_to_boolean(value) ? VARIANT_TRUE : VARIANT_FALSE;
    return true;
  }
  if (jsc_value_is_number(value)) {
    double d = jsc_value_to_double(value);
    if (std::nearbyint(d) == d && d >= -2147483648.0 && d <= 2147483647.0) {
      out.vt = VT_I4;
      out.lVal = static_cast<LONG>(d);
    } else {
      out.vt = VT_R8;
      out.dblVal = d;
    }
    return true;
  }
  if (jsc_value_is_object(value) && jsc_value_object_has_property(value, names::handleKey)) {
    JSCValue* hv = jsc_value_object_get_property(value, names::handleKey);
    std::uint64_t h = handle_number(jsc_value_to_double(hv));
    g_object_unref(hv);
    IDispatch* object = h ? object_of(h) : nullptr;
    if (!object) return false;
    out.vt = VT_DISPATCH;
    out.pdispVal = object;
    return true;
  }
  return as_text(value, out);
}

JSCValue* to_js(JSCContext* ctx, const VARIANT& v, const NewHandle& new_handle, std::uint64_t* handle) {
  *handle = 0;
  switch (v.vt) {
    case VT_EMPTY:
    case VT_ERROR:
      return jsc_value_new_undefined(ctx);
    case VT_NULL:
      return jsc_value_new_null(ctx);
    case VT_BOOL:
      return jsc_value_new_boolean(ctx, v.boolVal != VARIANT_FALSE);
    case VT_BSTR: {
      std::string u = utf::to_utf8(com::bstr_view(v.bstrVal));
      return jsc_value_new_string(ctx, u.c_str());
    }
    case VT_DISPATCH:
      if (!v.pdispVal) return jsc_value_new_null(ctx);
      v.pdispVal->AddRef();
      *handle = new_handle(v.pdispVal);
      return jsc_value_new_number(ctx, static_cast<double>(*handle));
    default: {
      VARIANT d;
      VariantInit(&d);
      if (SUCCEEDED(VariantChangeType(&d, &v, 0, VT_R8))) return jsc_value_new_number(ctx, d.dblVal);
      if (SUCCEEDED(VariantChangeType(&d, &v, 0, VT_BSTR))) {
        std::string u = utf::to_utf8(com::bstr_view(d.bstrVal));
        VariantClear(&d);
        return jsc_value_new_string(ctx, u.c_str());
      }
      return jsc_value_new_undefined(ctx);
    }
  }
}

}  // namespace lumatap::browser::extension
