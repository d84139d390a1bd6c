#include "com/variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "com/dispatch.h"

namespace lumatap::com {

std::u16string format_double(double value, int max_digits) {
  if (std::isnan(value)) return u"NaN";
  if (std::isinf(value)) return value < 0 ? u"-INF" : u"INF";
  if (value == 0) return u"0";
  // Fewest significant digits that read back as the same value.
  char buf[40];
  int digits = 1;
  for (; digits <= max_digits; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, value);
    double back = std::strtod(buf, nullptr);
    bool same = max_digits <= 7 ? static_cast<float>(back) == static_cast<float>(value) : back == value;
    if (same) break;
  }
  if (digits > max_digits) std::snprintf(buf, sizeof buf, "%.*e", max_digits - 1, value);
  // buf: [-]d.ddde[+-]xx
  std::string s = buf;
  bool negative = s[0] == '-';
  if (negative) s.erase(0, 1);
  size_t e_pos = s.find('e');
  int exponent = std::atoi(s.c_str() + e_pos + 1);
  std::string mantissa;
  for (size_t i = 0; i < e_pos; ++i)
    if (s[i] != '.') mantissa += s[i];
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();

  std::string out = negative ? "-" : "";
  if (exponent >= max_digits || exponent < -7 + 1) {
    out += mantissa[0];
    if (mantissa.size() > 1) out += "." + mantissa.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    out += exp;
  } else if (exponent >= 0) {
    size_t int_digits = static_cast<size_t>(exponent) + 1;
    if (mantissa.size() <= int_digits) {
      out += mantissa + std::string(int_digits - mantissa.size(), '0');
    } else {
      out += mantissa.substr(0, int_digits) + "." + mantissa.substr(int_digits);
    }
  } else {
    out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + mantissa;
  }
  return std::u16string(out.begin(), out.end());
}

}  // namespace lumatap::com

namespace {

// A value on its way between two variant types.
struct Value {
  enum Kind { Empty, Null, Int, UInt, Real, Bool, Text, Error } kind = Empty;
  LONGLONG i = 0;
  ULONGLONG u = 0;
  double r = 0;
  bool b = false;
  bool single = false;  // Real came from VT_R4
  std::u16string_view text;
};

bool is_space(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

bool equals_ascii_nocase(std::u16string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t c = a[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != static_cast<unsigned char>(b[i])) return false;
  }
  return true;
}

std::u16string_view trim(std::u16string_view t) {
  while (!t.empty() && is_space(t.front())) t.remove_prefix(1);
  while (!t.empty() && is_space(t.back())) t.remove_suffix(1);
  return t;
}

// Decimal number text: [sign] digits [. digits] [e [sign] digits], blanks around.
HRESULT parse_number(std::u16string_view text, double& out) {
  text = trim(text);
  if (text.empty() || text.size() > 400) return DISP_E_TYPEMISMATCH;
  std::string ascii;
  bool negative = false;
  size_t i = 0;
  if (text[0] == u'+' || text[0] == u'-') {
    negative = text[0] == u'-';
    i = 1;
  }
  bool digit_seen = false;
  for (; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'0' && c <= u'9') digit_seen = true;
    if (c > 0x7F) return DISP_E_TYPEMISMATCH;
    ascii += static_cast<char>(c);
  }
  if (!digit_seen || ascii.empty() || ascii[0] == '+' || ascii[0] == '-') return DISP_E_TYPEMISMATCH;
  double value = 0;
  auto [end, ec] =
      std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, std::chars_format::general);
  if (end != ascii.data() + ascii.size()) return DISP_E_TYPEMISMATCH;
  if (ec == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
  if (ec != std::errc()) return DISP_E_TYPEMISMATCH;
  out = negative ? -value : value;
  return S_OK;
}

HRESULT read_value(const VARIANT& v, Value& out, USHORT flags, int depth);

HRESULT value_property(IDispatch* disp, Value& out, VARIANT& holder, USHORT flags, int depth) {
  if (!disp || (flags & VARIANT_NOVALUEPROP) || depth > 4) return DISP_E_TYPEMISMATCH;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VariantInit(&holder);
  HRESULT hr =
      disp->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &holder, nullptr, nullptr);
  if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
  return read_value(holder, out, flags, depth + 1);
}

// `holder` keeps a value property's result alive while `out` refers to it.
HRESULT read_value(const VARIANT& src, Value& out, USHORT flags, int depth, VARIANT& holder) {
  const VARIANT* v = &src;
  VARIANT deref;
  if (v->vt & VT_BYREF) {
    if (!v->byref) return E_INVALIDARG;
    VARTYPE base = v->vt & ~VT_BYREF;
    if (base == VT_VARIANT) {
      v = v->pvarVal;
      if (v->vt & VT_BYREF) return DISP_E_BADVARTYPE;
    } else {
      deref.vt = base;
      switch (base) {
        case VT_I1:
        case VT_UI1:
          std::memcpy(&deref.bVal, v->byref, 1);
          break;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
          std::memcpy(&deref.iVal, v->byref, 2);
          break;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_R4:
        case VT_ERROR:
          std::memcpy(&deref.lVal, v->byref, 4);
          break;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
        case VT_DATE:
          std::memcpy(&deref.llVal, v->byref, 8);
          break;
        case VT_BSTR:
        case VT_DISPATCH:
        case VT_UNKNOWN:
          std::memcpy(&deref.byref, v->byref, sizeof(void*));
          break;
        default:
          return DISP_E_BADVARTYPE;
      }
      v = &deref;
    }
  }
  switch (v->vt) {
    case VT_EMPTY:
      out.kind = Value::Empty;
      return S_OK;
    case VT_NULL:
      out.kind = Value::Null;
      return S_OK;
    case VT_ERROR:
      out.kind = Value::Error;
      out.i = v->scode;
      return S_OK;
    case VT_I1:
      out.kind = Value::Int;
      out.i = v->cVal;
      return S_OK;
    case VT_I2:
      out.kind = Value::Int;
      out.i = v->iVal;
      return S_OK;
    case VT_I4:
      out.kind = Value::Int;
      out.i = v->lVal;
      return S_OK;
    case VT_INT:
      out.kind = Value::Int;
      out.i = v->intVal;
      return S_OK;
    case VT_I8:
      out.kind = Value::Int;
      out.i = v->llVal;
      return S_OK;
    case VT_UI1:
      out.kind = Value::Int;
      out.i = v->bVal;
      return S_OK;
    case VT_UI2:
      out.kind = Value::Int;
      out.i = v->uiVal;
      return S_OK;
    case VT_UI4:
      out.kind = Value::Int;
      out.i = v->ulVal;
      return S_OK;
    case VT_UINT:
      out.kind = Value::Int;
      out.i = v->uintVal;
      return S_OK;
    case VT_UI8:
      out.kind = Value::UInt;
      out.u = v->ullVal;
      return S_OK;
    case VT_R4:
      out.kind = Value::Real;
      out.r = v->fltVal;
      out.single = true;
      return S_OK;
    case VT_R8:
      out.kind = Value::Real;
      out.r = v->dblVal;
      return S_OK;
    case VT_BOOL:
      out.kind = Value::Bool;
      out.b = v->boolVal != 0;
      return S_OK;
    case VT_BSTR:
      out.kind = Value::Text;
      out.text = lumatap::com::bstr_view(v->bstrVal);
      return S_OK;
    case VT_DISPATCH:
      return value_property(v->pdispVal, out, holder, flags, depth);
    case VT_UNKNOWN: {
      if (!v->punkVal) return DISP_E_TYPEMISMATCH;
      IDispatch* disp = nullptr;
      if (FAILED(v->punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp))) || !disp)
        return DISP_E_TYPEMISMATCH;
      HRESULT hr = value_property(disp, out, holder, flags, depth);
      disp->Release();
      return hr;
    }
    default:
      return DISP_E_BADVARTYPE;
  }
}

HRESULT read_value(const VARIANT& v, Value& out, USHORT flags, int depth) {
  // Nested value properties keep their own holder until converted: only the
  // outermost call's text may be referred to, so copy nested text out first.
  VARIANT holder;
  VariantInit(&holder);
  HRESULT hr = read_value(v, out, flags, depth, holder);
  if (SUCCEEDED(hr) && holder.vt != VT_EMPTY) {
    if (out.kind == Value::Text) {
      // Rehome the text in a static per-thread buffer for this conversion.
      thread_local std::u16string nested;
      nested.assign(out.text);
      out.text = nested;
    }
  }
  VariantClear(&holder);
  return hr;
}

// As a double, for numeric targets.
HRESULT as_real(const Value& v, double& out) {
  switch (v.kind) {
    case Value::Empty:
      out = 0;
      return S_OK;
    case Value::Int:
      out = static_cast<double>(v.i);
      return S_OK;
    case Value::UInt:
      out = static_cast<double>(v.u);
      return S_OK;
    case Value::Real:
      out = v.r;
      return S_OK;
    case Value::Bool:
      out = v.b ? -1 : 0;
      return S_OK;
    case Value::Text:
      return parse_number(v.text, out);
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// As an integer in [lo, hi]; reals round half to even, as the platform does.
HRESULT as_integer(const Value& v, LONGLONG lo, ULONGLONG hi, LONGLONG& out_signed, ULONGLONG& out_unsigned) {
  if (v.kind == Value::Int || v.kind == Value::Empty || v.kind == Value::Bool) {
    LONGLONG x = v.kind == Value::Int ? v.i : v.kind == Value::Bool ? (v.b ? -1 : 0) : 0;
    if (x < lo || (x > 0 && static_cast<ULONGLONG>(x) > hi)) return DISP_E_OVERFLOW;
    out_signed = x;
    out_unsigned = static_cast<ULONGLONG>(x);
    return S_OK;
  }
  if (v.kind == Value::UInt) {
    if (v.u > hi) return DISP_E_OVERFLOW;
    out_signed = static_cast<LONGLONG>(v.u);
    out_unsigned = v.u;
    return S_OK;
  }
  double r;
  HRESULT hr = as_real(v, r);
  if (FAILED(hr)) return hr;
  r = std::nearbyint(r);
  if (std::isnan(r) || r < static_cast<double>(lo) || r >= static_cast<double>(hi) + 1.0)
    return DISP_E_OVERFLOW;
  if (r < 0) {
    out_signed = static_cast<LONGLONG>(r);
    out_unsigned = static_cast<ULONGLONG>(out_signed);
  } else {
    out_unsigned = r >= 9223372036854775808.0 ? static_cast<ULONGLONG>(r)
                                              : static_cast<ULONGLONG>(static_cast<LONGLONG>(r));
    out_signed = static_cast<LONGLONG>(out_unsigned);
  }
  return S_OK;
}

HRESULT to_text(const Value& v, VARIANT& out) {
  std::u16string text;
  switch (v.kind) {
    case Value::Empty:
      break;
    case Value::Int: {
      std::string s = std::to_string(v.i);
      text.assign(s.begin(), s.end());
      break;
    }
    case Value::UInt: {
      std::string s = std::to_string(v.u);
      text.assign(s.begin(), s.end());
      break;
    }
    case Value::Real:
      text = lumatap::com::format_double(v.r, v.single ? 7 : 15);
      break;
    case Value::Bool:
      text = v.b ? u"True" : u"False";
      break;
    case Value::Text:
      text = v.text;
      break;
    default:
      return DISP_E_TYPEMISMATCH;
  }
  out.vt = VT_BSTR;
  out.bstrVal = lumatap::com::alloc_bstr(text);
  return out.bstrVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT to_bool(const Value& v, VARIANT& out) {
  bool b = false;
  if (v.kind == Value::Bool) {
    b = v.b;
  } else if (v.kind == Value::Text) {
    std::u16string_view t = trim(v.text);
    if (equals_ascii_nocase(t, "true")) {
      b = true;
    } else if (equals_ascii_nocase(t, "false")) {
      b = false;
    } else {
      double r;
      HRESULT hr = parse_number(t, r);
      if (FAILED(hr)) return hr;
      b = r != 0;
    }
  } else if (v.kind == Value::UInt) {
    b = v.u != 0;
  } else {
    double r;
    HRESULT hr = as_real(v, r);
    if (FAILED(hr)) return hr;
    b = r != 0;
  }
  out.vt = VT_BOOL;
  out.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT& out) {
  VARTYPE base = src.vt & ~VT_BYREF;
  // Interfaces convert by asking for the interface, never by value.
  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
    const VARIANT* v = &src;
    if (src.vt == (VT_BYREF | VT_VARIANT)) v = src.pvarVal;
    IUnknown* unk = nullptr;
    if (v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN)
      unk = v->punkVal;
    else if (v->vt == (VT_BYREF | VT_DISPATCH) || v->vt == (VT_BYREF | VT_UNKNOWN))
      unk = *v->ppunkVal;
    else
      return DISP_E_TYPEMISMATCH;
    out.vt = vt;
    if (!unk) {
      out.punkVal = nullptr;
      return S_OK;
    }
    if (vt == VT_UNKNOWN) {
      HRESULT hr = unk->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&out.punkVal));
      return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
    }
    HRESULT hr = unk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&out.pdispVal));
    return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
  }
  if (vt == VT_EMPTY) {
    out.vt = VT_EMPTY;
    return S_OK;
  }
  Value v;
  HRESULT hr = read_value(src, v, flags, 0);
  if (FAILED(hr)) return hr;
  if (vt == VT_NULL) {
    if (v.kind != Value::Null && v.kind != Value::Empty) return DISP_E_TYPEMISMATCH;
    out.vt = VT_NULL;
    return S_OK;
  }
  if (v.kind == Value::Null) return DISP_E_TYPEMISMATCH;
  if (v.kind == Value::Error) {
    if (vt != VT_ERROR) return DISP_E_TYPEMISMATCH;
    out.vt = VT_ERROR;
    out.scode = static_cast<SCODE>(v.i);
    return S_OK;
  }
  (void)base;
  LONGLONG s = 0;
  ULONGLONG u = 0;
  switch (vt) {
    case VT_BSTR:
      return to_text(v, out);
    case VT_BOOL:
      return to_bool(v, out);
    case VT_R8:
    case VT_R4: {
      double r;
      hr = as_real(v, r);
      if (FAILED(hr)) return hr;
      if (vt == VT_R4) {
        if (std::isfinite(r) && std::fabs(r) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
        out.fltVal = static_cast<float>(r);
      } else {
        out.dblVal = r;
      }
      out.vt = vt;
      return S_OK;
    }
    case VT_I1:
      hr = as_integer(v, -128, 127, s, u);
      if (SUCCEEDED(hr)) out.cVal = static_cast<CHAR>(s);
      break;
    case VT_UI1:
      hr = as_integer(v, 0, 255, s, u);
      if (SUCCEEDED(hr)) out.bVal = static_cast<BYTE>(u);
      break;
    case VT_I2:
      hr = as_integer(v, -32768, 32767, s, u);
      if (SUCCEEDED(hr)) out.iVal = static_cast<SHORT>(s);
      break;
    case VT_UI2:
      hr = as_integer(v, 0, 65535, s, u);
      if (SUCCEEDED(hr)) out.uiVal = static_cast<USHORT>(u);
      break;
    case VT_I4:
    case VT_INT:
      hr = as_integer(v, INT32_MIN, INT32_MAX, s, u);
      if (SUCCEEDED(hr)) out.lVal = static_cast<LONG>(s);
      break;
    case VT_UI4:
    case VT_UINT:
      hr = as_integer(v, 0, UINT32_MAX, s, u);
      if (SUCCEEDED(hr)) out.ulVal = static_cast<ULONG>(u);
      break;
    case VT_I8:
      hr = as_integer(v, INT64_MIN, INT64_MAX, s, u);
      if (SUCCEEDED(hr)) out.llVal = s;
      break;
    case VT_UI8:
      hr = as_integer(v, 0, UINT64_MAX, s, u);
      if (SUCCEEDED(hr)) out.ullVal = u;
      break;
    case VT_ERROR:
      return DISP_E_TYPEMISMATCH;
    default:
      return DISP_E_BADVARTYPE;
  }
  if (SUCCEEDED(hr)) out.vt = vt;
  return hr;
}

}  // namespace

void VariantInit(VARIANTARG* v) {
  if (!v) return;
  v->vt = VT_EMPTY;
  v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
}

HRESULT VariantClear(VARIANTARG* v) {
  if (!v) return E_INVALIDARG;
  if (!(v->vt & VT_BYREF)) {
    switch (v->vt) {
      case VT_BSTR:
        SysFreeString(v->bstrVal);
        break;
      case VT_DISPATCH:
      case VT_UNKNOWN:
        if (v->punkVal) v->punkVal->Release();
        break;
      default:
        break;
    }
  }
  v->vt = VT_EMPTY;
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (dest == src) return S_OK;
  VARIANT copy = *src;
  if (!(src->vt & VT_BYREF)) {
    if (src->vt == VT_BSTR && src->bstrVal) {
      copy.bstrVal =
          SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src->bstrVal), SysStringByteLen(src->bstrVal));
      if (!copy.bstrVal) return E_OUTOFMEMORY;
    } else if ((src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN) && src->punkVal) {
      src->punkVal->AddRef();
    }
  }
  VariantClear(dest);
  *dest = copy;
  return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANTARG* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (!(src->vt & VT_BYREF)) return VariantCopy(dest, src);
  if (src->vt == (VT_BYREF | VT_VARIANT)) {
    if (!src->pvarVal) return E_INVALIDARG;
    VARIANT inner = *src->pvarVal;
    return VariantCopyInd(dest, &inner);
  }
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = VariantChangeType(&value, src, 0, src->vt & ~VT_BYREF);
  if (FAILED(hr)) return hr;
  VariantClear(dest);
  *dest = value;
  return S_OK;
}

HRESULT VariantChangeTypeEx(VARIANTARG* dest, const VARIANTARG* src, LCID, USHORT flags, VARTYPE vt) {
  if (!dest || !src) return E_INVALIDARG;
  if (vt & (VT_BYREF | VT_ARRAY)) return DISP_E_BADVARTYPE;
  VARIANT out;
  VariantInit(&out);
  out.llVal = 0;
  HRESULT hr;
  if (vt == (src->vt & ~VT_BYREF) && !(src->vt & VT_BYREF)) {
    hr = VariantCopy(&out, src);
  } else {
    hr = convert(*src, flags, vt, out);
  }
  if (FAILED(hr)) {
    VariantClear(&out);
    return hr;
  }
  VariantClear(dest);
  *dest = out;
  return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT flags, VARTYPE vt) {
  return VariantChangeTypeEx(dest, src, 0, flags, vt);
}
