#include "browser/extension/values.h"

#include <charconv>
#include <cmath>
#include <string>

#include "browser/extension/bridge_codes.h"
#include "com/bstr.h"
#include "text/utf.h"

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

namespace {

// What script makes of a variant.
struct Plain {
  enum Kind { undefined, null, boolean, number, text, object } kind = undefined;
  bool truth = false;
  double number_value = 0;
  std::string text_value;
  IDispatch* object_value = nullptr;
};

Plain plain_of(const VARIANT& v) {
  Plain p;
  switch (v.vt) {
    case VT_EMPTY:
    case VT_ERROR:
      break;
    case VT_NULL:
      p.kind = Plain::null;
      break;
    case VT_BOOL:
      p.kind = Plain::boolean;
      p.truth = v.boolVal != VARIANT_FALSE;
      break;
    case VT_BSTR:
      p.kind = Plain::text;
      p.text_value = utf::to_utf8(com::bstr_view(v.bstrVal));
      break;
    case VT_DISPATCH:
      p.kind = v.pdispVal ? Plain::object : Plain::null;
      p.object_value = v.pdispVal;
      break;
    default: {
      VARIANT d;
      VariantInit(&d);
      if (SUCCEEDED(VariantChangeType(&d, &v, 0, VT_R8))) {
        p.kind = Plain::number;
        p.number_value = d.dblVal;
      } else if (SUCCEEDED(VariantChangeType(&d, &v, 0, VT_BSTR))) {
        p.kind = Plain::text;
        p.text_value = utf::to_utf8(com::bstr_view(d.bstrVal));
        VariantClear(&d);
      }
    }
  }
  return p;
}

std::uint64_t hand_out(IDispatch* object, const NewHandle& new_handle) {
  object->AddRef();
  return new_handle(object);
}

}  // namespace

JSCValue* to_js(JSCContext* ctx, const VARIANT& v, const NewHandle& new_handle, std::uint64_t* handle) {
  *handle = 0;
  Plain p = plain_of(v);
  switch (p.kind) {
    case Plain::undefined:
      return jsc_value_new_undefined(ctx);
    case Plain::null:
      return jsc_value_new_null(ctx);
    case Plain::boolean:
      return jsc_value_new_boolean(ctx, p.truth);
    case Plain::number:
      return jsc_value_new_number(ctx, p.number_value);
    case Plain::text:
      return jsc_value_new_string(ctx, p.text_value.c_str());
    case Plain::object:
      *handle = hand_out(p.object_value, new_handle);
      return jsc_value_new_number(ctx, static_cast<double>(*handle));
  }
  return jsc_value_new_undefined(ctx);
}

std::string number_text(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  char b[32];
  auto [end, ec] = std::to_chars(b, b + sizeof b, d);
  return std::string(b, end);
}

std::string to_answer_text(const VARIANT& v, const NewHandle& new_handle, std::uint64_t* handle) {
  *handle = 0;
  Plain p = plain_of(v);
  switch (p.kind) {
    case Plain::undefined:
      return {tags::undefined};
    case Plain::null:
      return {tags::null};
    case Plain::boolean:
      return {p.truth ? tags::yes : tags::no};
    case Plain::number:
      return tags::number + number_text(p.number_value);
    case Plain::text:
      return tags::text + p.text_value;
    case Plain::object:
      *handle = hand_out(p.object_value, new_handle);
      return tags::object + std::to_string(*handle);
  }
  return {tags::undefined};
}

}  // namespace lumatap::browser::extension
