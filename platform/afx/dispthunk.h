// Typed calls behind the dispatch and event sink maps. Each DISP_FUNCTION,
// DISP_PROPERTY_EX and ON_EVENT entry instantiates a thunk for its member
// function, so arguments reach the handler in their declared C++ types with
// no hand-written stack frames. The VTS_ description is checked against the
// member function's signature at compile time.
#pragma once
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "afx/afxstr.h"
#include "com/dispatch.h"

class CCmdTarget;

// Parameter codes: one byte per parameter, the variant type; 0x40 marks a
// by-reference parameter.
#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R4 "\x04"
#define VTS_R8 "\x05"
#define VTS_BSTR "\x08"
#define VTS_DISPATCH "\x09"
#define VTS_SCODE "\x0A"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"
#define VTS_UNKNOWN "\x0D"
#define VTS_I1 "\x10"
#define VTS_UI1 "\x11"
#define VTS_UI2 "\x12"
#define VTS_UI4 "\x13"
#define VTS_I8 "\x14"
#define VTS_UI8 "\x15"
#define VTS_PI2 "\x42"
#define VTS_PI4 "\x43"
#define VTS_PR8 "\x45"
#define VTS_PBSTR "\x48"
#define VTS_PDISPATCH "\x49"
#define VTS_PBOOL "\x4B"
#define VTS_PVARIANT "\x4C"
#define VTS_PUNKNOWN "\x4D"
#define VT_MFCBYREF 0x40

namespace lumatap::afx {

// One argument on its way to a handler: the caller's variant, and the value
// converted to the declared type (owned when `owned`).
struct DispArg {
  VARIANT value;
  const VARIANT* original;
  bool owned;
  std::string ansi;  // filled on demand for LPCTSTR parameters
};

using DispThunk = HRESULT (*)(CCmdTarget* target, DispArg* args, VARIANT* result, VARTYPE vt_result);

template <class T>
struct MemFnTraits;
#define LUMATAP_MEMFN_TRAITS(QUALS)                    \
  template <class C, class R, class... A>              \
  struct MemFnTraits<R (C::*)(A...) QUALS> {           \
    using Class = C;                                   \
    using Ret = R;                                     \
    using Args = std::tuple<A...>;                     \
    static constexpr std::size_t arity = sizeof...(A); \
  };
LUMATAP_MEMFN_TRAITS()
LUMATAP_MEMFN_TRAITS(const)
LUMATAP_MEMFN_TRAITS(noexcept)
LUMATAP_MEMFN_TRAITS(const noexcept)
#undef LUMATAP_MEMFN_TRAITS

template <class T>
using Bare = std::remove_cv_t<std::remove_reference_t<T>>;

template <class T>
constexpr bool is_ansi_text = std::is_same_v<Bare<T>, const char*> || std::is_same_v<Bare<T>, char*>;
template <class T>
constexpr bool is_wide_text = std::is_same_v<Bare<T>, const OLECHAR*> || std::is_same_v<Bare<T>, OLECHAR*>;
template <class T>
constexpr bool is_number = std::is_arithmetic_v<Bare<T>> && !std::is_same_v<Bare<T>, char>;

template <class T>
consteval bool param_fits(unsigned char code) {
  if (code & VT_MFCBYREF) {
    if constexpr (!std::is_pointer_v<T> || is_ansi_text<T> || is_wide_text<T>) {
      return false;
    } else {
      using P = std::remove_pointer_t<T>;
      switch (code & ~VT_MFCBYREF) {
        case VT_VARIANT:
          return std::is_same_v<P, VARIANT>;
        case VT_BSTR:
          return std::is_same_v<P, BSTR>;
        case VT_DISPATCH:
          return std::is_same_v<P, IDispatch*>;
        case VT_UNKNOWN:
          return std::is_same_v<P, IUnknown*>;
        case VT_BOOL:
          return std::is_same_v<P, VARIANT_BOOL>;
        case VT_I2:
          return sizeof(P) == 2 && std::is_integral_v<P>;
        case VT_I4:
          return sizeof(P) == 4 && std::is_integral_v<P>;
        case VT_R8:
          return std::is_same_v<P, double>;
        default:
          return false;
      }
    }
  }
  switch (code) {
    case VT_BSTR:
      return is_ansi_text<T> || is_wide_text<T>;
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_BOOL:
    case VT_ERROR:
      return std::is_integral_v<Bare<T>> && !std::is_same_v<Bare<T>, char>;
    case VT_R4:
    case VT_R8:
      return std::is_arithmetic_v<Bare<T>>;
    case VT_VARIANT:
      return std::is_same_v<T, const VARIANT&>;
    case VT_DISPATCH:
      return std::is_same_v<Bare<T>, IDispatch*>;
    case VT_UNKNOWN:
      return std::is_same_v<Bare<T>, IUnknown*>;
    default:
      return false;
  }
}

template <class R>
consteval bool result_fits(VARTYPE vt) {
  if (vt == VT_EMPTY) return true;  // result dropped
  if constexpr (std::is_void_v<R>) {
    return false;
  } else {
    switch (vt) {
      case VT_BSTR:
        return std::is_same_v<R, BSTR> || std::is_same_v<R, CString>;
      case VT_BOOL:
      case VT_I1:
      case VT_I2:
      case VT_I4:
      case VT_UI1:
      case VT_UI2:
      case VT_UI4:
      case VT_I8:
      case VT_UI8:
      case VT_ERROR:
        return std::is_integral_v<R>;
      case VT_R4:
      case VT_R8:
        return std::is_arithmetic_v<R>;
      case VT_VARIANT:
        return std::is_same_v<R, VARIANT>;
      case VT_DISPATCH:
        return std::is_same_v<R, IDispatch*>;
      case VT_UNKNOWN:
        return std::is_same_v<R, IUnknown*>;
      default:
        return false;
    }
  }
}

template <class Fn, std::size_t... I>
consteval bool params_fit(const char* codes, std::index_sequence<I...>) {
  using Args = typename MemFnTraits<Fn>::Args;
  if (std::char_traits<char>::length(codes) != sizeof...(I)) return false;
  return (param_fits<std::tuple_element_t<I, Args>>(static_cast<unsigned char>(codes[I])) && ...);
}

std::string to_ansi(BSTR text);
BSTR ansi_to_new_bstr(LPCSTR text);

template <class T>
T arg_as(DispArg& a) {
  const VARIANT& v = a.value;
  if constexpr (is_ansi_text<T>) {
    a.ansi = to_ansi(v.bstrVal);
    return const_cast<T>(a.ansi.c_str());
  } else if constexpr (is_wide_text<T>) {
    return v.bstrVal;
  } else if constexpr (std::is_same_v<T, const VARIANT&>) {
    return v;
  } else if constexpr (std::is_pointer_v<T> && !std::is_same_v<Bare<T>, IDispatch*> &&
                       !std::is_same_v<Bare<T>, IUnknown*>) {
    return static_cast<T>(v.byref);
  } else if constexpr (std::is_same_v<Bare<T>, IDispatch*>) {
    return v.pdispVal;
  } else if constexpr (std::is_same_v<Bare<T>, IUnknown*>) {
    return v.punkVal;
  } else if constexpr (std::is_floating_point_v<Bare<T>>) {
    return static_cast<Bare<T>>(v.vt == VT_R4 ? v.fltVal : v.dblVal);
  } else {
    static_assert(std::is_integral_v<Bare<T>>);
    using U = Bare<T>;
    switch (v.vt) {
      case VT_BOOL:
        return static_cast<U>(v.boolVal ? 1 : 0);
      case VT_I1:
        return static_cast<U>(v.cVal);
      case VT_UI1:
        return static_cast<U>(v.bVal);
      case VT_I2:
        return static_cast<U>(v.iVal);
      case VT_UI2:
        return static_cast<U>(v.uiVal);
      case VT_I8:
        return static_cast<U>(v.llVal);
      case VT_UI8:
        return static_cast<U>(v.ullVal);
      case VT_UI4:
        return static_cast<U>(v.ulVal);
      case VT_R8:
        return static_cast<U>(v.dblVal);
      default:
        return static_cast<U>(v.lVal);  // VT_I4, VT_ERROR
    }
  }
}

// Puts a handler's result into *out as the declared type.
HRESULT store_result(VARIANT* out, VARTYPE vt, VARIANT& value);

template <class R>
HRESULT put_result(VARIANT* out, VARTYPE vt, R&& r) {
  using T = Bare<R>;
  VARIANT v;
  v.vt = VT_EMPTY;
  v.llVal = 0;
  if constexpr (std::is_same_v<T, BSTR>) {
    v.vt = VT_BSTR;
    v.bstrVal = r;
  } else if constexpr (std::is_same_v<T, CString>) {
    v.vt = VT_BSTR;
    v.bstrVal = r.AllocSysString();
  } else if constexpr (std::is_same_v<T, VARIANT>) {
    v = r;
  } else if constexpr (std::is_same_v<T, IDispatch*>) {
    v.vt = VT_DISPATCH;
    v.pdispVal = r;
  } else if constexpr (std::is_same_v<T, IUnknown*>) {
    v.vt = VT_UNKNOWN;
    v.punkVal = r;
  } else if constexpr (std::is_floating_point_v<T>) {
    v.vt = VT_R8;
    v.dblVal = static_cast<double>(r);
  } else if constexpr (std::is_same_v<T, bool>) {
    v.vt = VT_BOOL;
    v.boolVal = r ? VARIANT_TRUE : VARIANT_FALSE;
  } else {
    static_assert(std::is_integral_v<T>);
    if (vt == VT_BOOL) {
      v.vt = VT_BOOL;
      v.boolVal = r ? VARIANT_TRUE : VARIANT_FALSE;  // any nonzero value is true
    } else {
      v.vt = VT_I8;
      v.llVal = static_cast<LONGLONG>(r);
    }
  }
  return store_result(out, vt, v);
}

template <auto Fn>
HRESULT call_member(CCmdTarget* target, DispArg* args, VARIANT* result, VARTYPE vt_result) {
  using Traits = MemFnTraits<decltype(Fn)>;
  using Args = typename Traits::Args;
  auto* object = static_cast<typename Traits::Class*>(target);
  return [&]<std::size_t... I>(std::index_sequence<I...>)->HRESULT {
    if constexpr (std::is_void_v<typename Traits::Ret>) {
      (object->*Fn)(arg_as<std::tuple_element_t<I, Args>>(args[I])...);
      return S_OK;
    } else {
      return put_result(result, vt_result, (object->*Fn)(arg_as<std::tuple_element_t<I, Args>>(args[I])...));
    }
  }
  (std::make_index_sequence<Traits::arity>{});
}

// A compile error here names a dispatch map entry whose parameter codes or
// result type do not match its member function.
template <auto Fn>
consteval DispThunk method_thunk(const char* codes, VARTYPE vt_result) {
  using Traits = MemFnTraits<decltype(Fn)>;
  if (!params_fit<decltype(Fn)>(codes, std::make_index_sequence<Traits::arity>{}))
    throw "dispatch entry: VTS_ parameter codes do not match the member function";
  if (!result_fits<typename Traits::Ret>(vt_result))
    throw "dispatch entry: result type does not match the member function";
  return &call_member<Fn>;
}

template <auto Fn>
consteval DispThunk getter_thunk(VARTYPE vt) {
  using Traits = MemFnTraits<decltype(Fn)>;
  if (Traits::arity != 0) throw "property getter takes no arguments";
  if (!result_fits<typename Traits::Ret>(vt)) throw "property getter: type does not match";
  return &call_member<Fn>;
}

template <auto Fn>
consteval DispThunk setter_thunk(VARTYPE vt) {
  using Traits = MemFnTraits<decltype(Fn)>;
  if constexpr (Traits::arity == 0) {
    return &call_member<Fn>;  // SetNotSupported
  } else {
    if (Traits::arity != 1) throw "property setter takes one argument";
    if (!param_fits<std::tuple_element_t<0, typename Traits::Args>>(static_cast<unsigned char>(vt)))
      throw "property setter: type does not match";
    return &call_member<Fn>;
  }
}

}  // namespace lumatap::afx
