#include <gtest/gtest.h>

#include <string>

#include "com/com.h"

namespace {

std::string narrow(std::u16string_view w) { return std::string(w.begin(), w.end()); }

VARIANT make(VARTYPE vt) {
  VARIANT v;
  VariantInit(&v);
  v.llVal = 0;
  v.vt = vt;
  return v;
}
VARIANT i4(LONG x) {
  VARIANT v = make(VT_I4);
  v.lVal = x;
  return v;
}
VARIANT r8(double x) {
  VARIANT v = make(VT_R8);
  v.dblVal = x;
  return v;
}
VARIANT text(const char16_t* s) {
  VARIANT v = make(VT_BSTR);
  v.bstrVal = SysAllocString(s);
  return v;
}

struct ToText {
  const char* name;
  VARIANT in;
  const char* out;  // nullptr: expect hr
  HRESULT hr;
};

TEST(Variant, ChangeTypeToTextTable) {
  VARIANT v_i1 = make(VT_I1);
  v_i1.cVal = -5;
  VARIANT v_i2 = make(VT_I2);
  v_i2.iVal = -32768;
  VARIANT v_ui1 = make(VT_UI1);
  v_ui1.bVal = 255;
  VARIANT v_ui2 = make(VT_UI2);
  v_ui2.uiVal = 65535;
  VARIANT v_ui4 = make(VT_UI4);
  v_ui4.ulVal = 4294967295u;
  VARIANT v_i8 = make(VT_I8);
  v_i8.llVal = -9223372036854775807LL - 1;
  VARIANT v_ui8 = make(VT_UI8);
  v_ui8.ullVal = 18446744073709551615ULL;
  VARIANT v_int = make(VT_INT);
  v_int.intVal = 42;
  VARIANT v_uint = make(VT_UINT);
  v_uint.uintVal = 7;
  VARIANT v_r4 = make(VT_R4);
  v_r4.fltVal = 1.1f;
  VARIANT v_true = make(VT_BOOL);
  v_true.boolVal = VARIANT_TRUE;
  VARIANT v_false = make(VT_BOOL);
  v_false.boolVal = VARIANT_FALSE;
  VARIANT v_err = make(VT_ERROR);
  v_err.scode = DISP_E_PARAMNOTFOUND;
  ToText cases[] = {
      {"i4", i4(42), "42", S_OK},
      {"negative i4", i4(-17), "-17", S_OK},
      {"i1", v_i1, "-5", S_OK},
      {"i2 min", v_i2, "-32768", S_OK},
      {"ui1", v_ui1, "255", S_OK},
      {"ui2", v_ui2, "65535", S_OK},
      {"ui4", v_ui4, "4294967295", S_OK},
      {"i8 min", v_i8, "-9223372036854775808", S_OK},
      {"ui8 max", v_ui8, "18446744073709551615", S_OK},
      {"int", v_int, "42", S_OK},
      {"uint", v_uint, "7", S_OK},
      {"r8 whole", r8(42), "42", S_OK},
      {"r8 half", r8(1.5), "1.5", S_OK},
      {"r8 tenth", r8(0.1), "0.1", S_OK},
      {"r8 negative", r8(-2.25), "-2.25", S_OK},
      {"r8 1e20", r8(1e20), "1E+20", S_OK},
      {"r8 1e14 stays fixed", r8(1e14), "100000000000000", S_OK},
      {"r8 1e15", r8(1e15), "1E+15", S_OK},
      {"r8 third", r8(1.0 / 3), "0.333333333333333", S_OK},
      {"r8 small", r8(0.000001), "0.000001", S_OK},
      {"r8 tiny", r8(1e-7), "1E-07", S_OK},
      {"r8 zero", r8(0), "0", S_OK},
      {"r8 many digits", r8(123456789.125), "123456789.125", S_OK},
      {"r4 keeps float digits", v_r4, "1.1", S_OK},
      {"bool true", v_true, "True", S_OK},
      {"bool false", v_false, "False", S_OK},
      {"empty", make(VT_EMPTY), "", S_OK},
      {"null", make(VT_NULL), nullptr, DISP_E_TYPEMISMATCH},
      {"error", v_err, nullptr, DISP_E_TYPEMISMATCH},
  };
  for (ToText& c : cases) {
    VARIANT out = make(VT_EMPTY);
    HRESULT hr = VariantChangeType(&out, &c.in, 0, VT_BSTR);
    EXPECT_EQ(hr, c.hr) << c.name;
    if (c.out) {
      ASSERT_EQ(out.vt, VT_BSTR) << c.name;
      EXPECT_EQ(narrow(lumatap::com::bstr_view(out.bstrVal)), c.out) << c.name;
    } else {
      EXPECT_EQ(out.vt, VT_EMPTY) << c.name << ": destination untouched on failure";
    }
    VariantClear(&out);
  }
}

struct FromText {
  const char16_t* in;
  VARTYPE vt;
  HRESULT hr;
  double value;  // as read back from the result
};

double number_of(const VARIANT& v) {
  switch (v.vt) {
    case VT_I4:
      return v.lVal;
    case VT_I2:
      return v.iVal;
    case VT_UI1:
      return v.bVal;
    case VT_R8:
      return v.dblVal;
    case VT_BOOL:
      return v.boolVal;
    default:
      return -12345;
  }
}

TEST(Variant, ChangeTypeFromTextTable) {
  FromText cases[] = {
      {u"42", VT_I4, S_OK, 42},
      {u"  -17 ", VT_I4, S_OK, -17},
      {u"+8", VT_I4, S_OK, 8},
      {u"2.5", VT_I4, S_OK, 2},  // half to even
      {u"3.5", VT_I4, S_OK, 4},
      {u"-2.5", VT_I4, S_OK, -2},
      {u"1e3", VT_I4, S_OK, 1000},
      {u"2147483647", VT_I4, S_OK, 2147483647},
      {u"2147483648", VT_I4, DISP_E_OVERFLOW, 0},
      {u"abc", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {u"", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {u"12abc", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {u"--1", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {u"256", VT_UI1, DISP_E_OVERFLOW, 0},
      {u"-1", VT_UI1, DISP_E_OVERFLOW, 0},
      {u"40000", VT_I2, DISP_E_OVERFLOW, 0},
      {u"1.5", VT_R8, S_OK, 1.5},
      {u"1E+20", VT_R8, S_OK, 1e20},
      {u"1e999", VT_R8, DISP_E_OVERFLOW, 0},
      {u"True", VT_BOOL, S_OK, VARIANT_TRUE},
      {u"false", VT_BOOL, S_OK, VARIANT_FALSE},
      {u"0", VT_BOOL, S_OK, VARIANT_FALSE},
      {u"-3", VT_BOOL, S_OK, VARIANT_TRUE},
      {u"yes", VT_BOOL, DISP_E_TYPEMISMATCH, 0},
  };
  for (const FromText& c : cases) {
    VARIANT in = text(c.in);
    VARIANT out = make(VT_EMPTY);
    HRESULT hr = VariantChangeType(&out, &in, 0, c.vt);
    EXPECT_EQ(hr, c.hr) << narrow(c.in) << " -> " << c.vt;
    if (SUCCEEDED(c.hr)) {
      EXPECT_EQ(out.vt, c.vt) << narrow(c.in);
      EXPECT_EQ(number_of(out), c.value) << narrow(c.in);
    }
    VariantClear(&in);
    VariantClear(&out);
  }
}

TEST(Variant, NumbersBetweenTypes) {
  struct Case {
    VARIANT in;
    VARTYPE vt;
    HRESULT hr;
    double value;
  } cases[] = {
      {r8(2.5), VT_I4, S_OK, 2},
      {r8(-0.5), VT_I4, S_OK, 0},
      {r8(3e9), VT_I4, DISP_E_OVERFLOW, 0},
      {i4(300), VT_UI1, DISP_E_OVERFLOW, 0},
      {i4(7), VT_R8, S_OK, 7},
      {i4(0), VT_BOOL, S_OK, VARIANT_FALSE},
      {i4(5), VT_BOOL, S_OK, VARIANT_TRUE},
      {r8(0.25), VT_BOOL, S_OK, VARIANT_TRUE},
      {make(VT_EMPTY), VT_I4, S_OK, 0},
      {make(VT_EMPTY), VT_BOOL, S_OK, VARIANT_FALSE},
      {make(VT_NULL), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {make(VT_NULL), VT_BOOL, DISP_E_TYPEMISMATCH, 0},
      {i4(1), VT_VARIANT, DISP_E_BADVARTYPE, 0},
  };
  for (Case& c : cases) {
    VARIANT out = make(VT_EMPTY);
    EXPECT_EQ(VariantChangeType(&out, &c.in, 0, c.vt), c.hr) << c.in.vt << " -> " << c.vt;
    if (SUCCEEDED(c.hr)) {
      EXPECT_EQ(number_of(out), c.value) << c.in.vt << " -> " << c.vt;
    }
  }
  VARIANT b = make(VT_BOOL);
  b.boolVal = VARIANT_TRUE;
  VARIANT out = make(VT_EMPTY);
  ASSERT_EQ(VariantChangeType(&out, &b, 0, VT_I4), S_OK);
  EXPECT_EQ(out.lVal, -1);
}

TEST(Variant, InPlaceConversionFreesTheOldText) {
  VARIANT v = text(u"123");
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 123);
  VARIANT s = text(u"same");
  ASSERT_EQ(VariantChangeType(&s, &s, 0, VT_BSTR), S_OK);
  EXPECT_EQ(lumatap::com::bstr_view(s.bstrVal), u"same");
  VariantClear(&s);
}

TEST(Variant, ByReferenceSourcesAreReadThrough) {
  LONG x = 99;
  VARIANT ref = make(VT_I4 | VT_BYREF);
  ref.plVal = &x;
  VARIANT out = make(VT_EMPTY);
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
  EXPECT_EQ(lumatap::com::bstr_view(out.bstrVal), u"99");
  VariantClear(&out);
  VARIANT inner = text(u"http://x/");
  VARIANT vref = make(VT_VARIANT | VT_BYREF);
  vref.pvarVal = &inner;
  ASSERT_EQ(VariantChangeType(&out, &vref, 0, VT_BSTR), S_OK);
  EXPECT_EQ(lumatap::com::bstr_view(out.bstrVal), u"http://x/");
  VariantClear(&out);
  VariantClear(&vref);  // a reference owns nothing
  EXPECT_EQ(inner.vt, VT_BSTR);
  VariantClear(&inner);
}

// An object whose value property is a text; counts its references.
class ValueObject final : public IDispatch {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    if (id != DISPID_VALUE || !(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    result->vt = VT_BSTR;
    result->bstrVal = SysAllocString(u"value text");
    return S_OK;
  }
  ULONG refs = 1;
};

TEST(Variant, ObjectsConvertThroughTheirValueProperty) {
  ValueObject obj;
  VARIANT v = make(VT_DISPATCH);
  v.pdispVal = &obj;
  VARIANT out = make(VT_EMPTY);
  ASSERT_EQ(VariantChangeType(&out, &v, 0, VT_BSTR), S_OK);
  EXPECT_EQ(lumatap::com::bstr_view(out.bstrVal), u"value text");
  VariantClear(&out);
  EXPECT_EQ(VariantChangeType(&out, &v, VARIANT_NOVALUEPROP, VT_BSTR), DISP_E_TYPEMISMATCH);
  ASSERT_EQ(VariantChangeType(&out, &v, 0, VT_UNKNOWN), S_OK);
  EXPECT_EQ(obj.refs, 2u);
  VariantClear(&out);
  EXPECT_EQ(obj.refs, 1u);
  EXPECT_EQ(VariantChangeType(&out, &v, 0, VT_I4), DISP_E_TYPEMISMATCH);  // "value text" is no number
  VARIANT n = i4(3);
  EXPECT_EQ(VariantChangeType(&out, &n, 0, VT_DISPATCH), DISP_E_TYPEMISMATCH);
}

TEST(Variant, CopyDuplicatesTextAndAddsReferences) {
  ValueObject obj;
  VARIANT d = make(VT_DISPATCH);
  d.pdispVal = &obj;
  VARIANT copy = make(VT_EMPTY);
  ASSERT_EQ(VariantCopy(&copy, &d), S_OK);
  EXPECT_EQ(obj.refs, 2u);
  VARIANT s = text(u"abc");
  ASSERT_EQ(VariantCopy(&copy, &s), S_OK);  // clears the previous content
  EXPECT_EQ(obj.refs, 1u);
  EXPECT_NE(copy.bstrVal, s.bstrVal);
  EXPECT_EQ(lumatap::com::bstr_view(copy.bstrVal), u"abc");
  VariantClear(&copy);
  VariantClear(&s);
  EXPECT_EQ(s.vt, VT_EMPTY);
}

TEST(Variant, FormatDoubleRoundTrips) {
  for (double x : {0.1, 0.2, 0.3, 1.0 / 7, 123.456, 9007199254740993.0, 5e-5, 2.5e-300, 1.5e308}) {
    std::u16string s = lumatap::com::format_double(x);
    VARIANT in = make(VT_BSTR);
    in.bstrVal = lumatap::com::alloc_bstr(s);
    VARIANT out = make(VT_EMPTY);
    ASSERT_EQ(VariantChangeType(&out, &in, 0, VT_R8), S_OK) << narrow(s);
    // Up to 15 digits: equal within the last digit.
    EXPECT_NEAR(out.dblVal, x, std::abs(x) * 1e-14) << narrow(s);
    VariantClear(&in);
  }
}

}  // namespace
