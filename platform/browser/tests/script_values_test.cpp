// The web-process module's conversions between script values and variants,
// in a script context of the test's own (no web process).
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "browser/extension/bridge_codes.h"
#include "browser/extension/values.h"
#include "com/bstr.h"
#include "com/ref_counted.h"

using namespace lumatap::browser::extension;

namespace {

class Object final : public lumatap::com::RefCounted<IDispatch, IID_IDispatch> {
 public:
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  ULONG refs() {
    AddRef();
    return Release();
  }
};

// A handle table of one object, as the module keeps one per document.
struct OneHandle {
  static constexpr std::uint64_t kHandle = 7;
  Object* object = new Object;
  int handed_out = 0;
  ~OneHandle() { object->Release(); }
  ObjectOfHandle object_of() {
    return [this](std::uint64_t h) -> IDispatch* {
      if (h != kHandle) return nullptr;
      object->AddRef();
      return object;
    };
  }
  NewHandle new_handle() {
    return [this](IDispatch* d) {
      EXPECT_EQ(d, object);
      ++handed_out;
      d->Release();  // the table's reference, dropped at once here
      return kHandle;
    };
  }
};

class ScriptValues : public ::testing::Test {
 protected:
  ScriptValues() : ctx_(jsc_context_new()) {}
  ~ScriptValues() override { g_object_unref(ctx_); }

  JSCValue* eval(const std::string& code) {
    JSCValue* v = jsc_context_evaluate(ctx_, code.c_str(), -1);
    EXPECT_EQ(jsc_context_get_exception(ctx_), nullptr) << code;
    return v;
  }
  // What script sees: its type and its value, strings as UTF-16 units, so
  // that -0, NaN and lone surrogates show.
  std::string seen(JSCValue* v) {
    JSCValue* describe = eval(
        "(v => typeof v + ' ' + (typeof v === 'string' ? Array.from({ length: v.length }, (_, i) => "
        "v.charCodeAt(i).toString(16)).join(',') : Object.is(v, -0) ? '-0' : String(v)))");
    JSCValue* r = jsc_value_function_call(describe, JSC_TYPE_VALUE, v, G_TYPE_NONE);
    gchar* s = jsc_value_to_string(r);
    std::string out = s;
    g_free(s);
    g_object_unref(r);
    g_object_unref(describe);
    return out;
  }
  VARIANT from(
      const std::string& code,
      const ObjectOfHandle& object_of = [](std::uint64_t) -> IDispatch* { return nullptr; }) {
    JSCValue* v = eval(code);
    VARIANT out;
    EXPECT_TRUE(from_js(v, out, object_of)) << code;
    g_object_unref(v);
    return out;
  }
  std::string to(const VARIANT& v, std::uint64_t* handle = nullptr, const NewHandle& new_handle = nullptr) {
    std::uint64_t h = 99;
    JSCValue* js = to_js(ctx_, v, new_handle, &h);
    std::string out = seen(js);
    g_object_unref(js);
    if (handle) {
      *handle = h;
    } else {
      EXPECT_EQ(h, 0u) << out;
    }
    return out;
  }

  JSCContext* ctx_;
};

VARIANT make(VARTYPE vt) {
  VARIANT v{};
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
VARIANT text(std::u16string_view s) {
  VARIANT v = make(VT_BSTR);
  v.bstrVal = lumatap::com::alloc_bstr(s);
  return v;
}

TEST_F(ScriptValues, NumbersBecomeFourByteIntegersWhenWholeAndInRangeElseDoubles) {
  struct Case {
    const char* script;
    VARTYPE vt;
    double value;
  };
  const Case cases[] = {
      {"0", VT_I4, 0},
      {"42", VT_I4, 42},
      {"-2147483648", VT_I4, -2147483648.0},
      {"2147483647", VT_I4, 2147483647},
      {"3.0", VT_I4, 3},
      {"-0", VT_I4, 0},
      {"2147483648", VT_R8, 2147483648.0},
      {"-2147483649", VT_R8, -2147483649.0},
      {"1.5", VT_R8, 1.5},
      {"-0.25", VT_R8, -0.25},
      {"2 ** 53 + 2", VT_R8, 9007199254740994.0},
      {"Infinity", VT_R8, std::numeric_limits<double>::infinity()},
      {"-Infinity", VT_R8, -std::numeric_limits<double>::infinity()},
  };
  for (const Case& c : cases) {
    VARIANT v = from(c.script);
    ASSERT_EQ(v.vt, c.vt) << c.script;
    EXPECT_EQ(v.vt == VT_I4 ? double(v.lVal) : v.dblVal, c.value) << c.script;
  }
  VARIANT nan = from("NaN");
  ASSERT_EQ(nan.vt, VT_R8);
  EXPECT_TRUE(std::isnan(nan.dblVal));
}

TEST_F(ScriptValues, UndefinedNullAndBooleansKeepTheirKind) {
  EXPECT_EQ(from("undefined").vt, VT_EMPTY);
  EXPECT_EQ(from("null").vt, VT_NULL);
  VARIANT yes = from("true"), no = from("false");
  ASSERT_EQ(yes.vt, VT_BOOL);
  ASSERT_EQ(no.vt, VT_BOOL);
  EXPECT_EQ(yes.boolVal, VARIANT_TRUE);
  EXPECT_EQ(no.boolVal, VARIANT_FALSE);
}

TEST_F(ScriptValues, StringsAndEverythingElseTravelAsText) {
  struct Case {
    const char* script;
    std::u16string text;
  };
  const Case cases[] = {
      {"'abc'", u"abc"},
      {"''", u""},
      {"'Grüße, 日本語 \\u{1F600}'", u"Grüße, 日本語 \U0001F600"},
      {"({})", u"[object Object]"},
      {"[1, 'x']", u"1,x"},
      {"({ toString() { return 'own'; } })", u"own"},
  };
  for (const Case& c : cases) {
    VARIANT v = from(c.script);
    ASSERT_EQ(v.vt, VT_BSTR) << c.script;
    EXPECT_EQ(lumatap::com::bstr_view(v.bstrVal), c.text) << c.script;
    VariantClear(&v);
  }
}

TEST_F(ScriptValues, ADateIsItsText) {
  VARIANT v = from("new Date(0)");
  ASSERT_EQ(v.vt, VT_BSTR);
  EXPECT_NE(lumatap::com::bstr_view(v.bstrVal).find(u"1970"), std::u16string_view::npos);
  VariantClear(&v);
}

TEST_F(ScriptValues, ASymbolThatHasNoTextGivesAnEmptyString) {
  JSCValue* symbol = eval("Symbol('s')");
  VARIANT v;
  EXPECT_TRUE(from_js(symbol, v, nullptr));
  g_object_unref(symbol);
  ASSERT_EQ(v.vt, VT_BSTR);
  EXPECT_EQ(lumatap::com::bstr_view(v.bstrVal), u"");
  VariantClear(&v);
  jsc_context_clear_exception(ctx_);
}

TEST_F(ScriptValues, AHandleMarkerBecomesItsObjectAndOnlyAKnownOne) {
  OneHandle table;
  std::string key = names::handleKey;
  VARIANT v = from("({ " + key + ": 7 })", table.object_of());
  ASSERT_EQ(v.vt, VT_DISPATCH);
  EXPECT_EQ(v.pdispVal, table.object);
  EXPECT_EQ(table.object->refs(), 2u);
  VariantClear(&v);
  EXPECT_EQ(table.object->refs(), 1u);

  for (const char* handle : {"8", "0", "-7", "7.5e300", "NaN", "'7x'", "null"}) {
    JSCValue* marker = eval("({ " + key + ": " + handle + " })");
    VARIANT out;
    EXPECT_FALSE(from_js(marker, out, table.object_of())) << handle;
    EXPECT_EQ(out.vt, VT_EMPTY) << handle;
    g_object_unref(marker);
  }
}

TEST_F(ScriptValues, HandleNumbersAreWholePositiveNumbersOnly) {
  struct Case {
    const char* script;
    std::uint64_t handle;
  };
  const Case cases[] = {{"1", 1},        {"7", 7},       {"2 ** 53", 9007199254740992u},
                        {"0", 0},        {"-1", 0},      {"NaN", 0},
                        {"Infinity", 0}, {"2 ** 64", 0}, {"'3'", 3},
                        {"undefined", 0}};
  for (const Case& c : cases) {
    JSCValue* v = eval(c.script);
    EXPECT_EQ(handle_number(jsc_value_to_double(v)), c.handle) << c.script;
    g_object_unref(v);
  }
}

TEST_F(ScriptValues, VariantsReachScriptAsItsOwnValues) {
  VARIANT yes = make(VT_BOOL), no = make(VT_BOOL), error = make(VT_ERROR), i2 = make(VT_I2),
          ui1 = make(VT_UI1), i8 = make(VT_I8), r4 = make(VT_R4), none = make(VT_DISPATCH),
          unknown = make(VT_UNKNOWN);
  yes.boolVal = VARIANT_TRUE;
  no.boolVal = VARIANT_FALSE;
  error.scode = DISP_E_PARAMNOTFOUND;
  i2.iVal = -5;
  ui1.bVal = 200;
  i8.llVal = (1LL << 53) + 1;
  r4.fltVal = 0.5f;
  struct Case {
    const char* what;
    VARIANT v;
    const char* seen;
  };
  const Case cases[] = {
      {"empty", make(VT_EMPTY), "undefined undefined"},
      {"error", error, "undefined undefined"},
      {"null", make(VT_NULL), "object null"},
      {"true", yes, "boolean true"},
      {"false", no, "boolean false"},
      {"I4", i4(-2147483647 - 1), "number -2147483648"},
      {"I2", i2, "number -5"},
      {"UI1", ui1, "number 200"},
      {"I8 past 2^53", i8, "number 9007199254740992"},
      {"R4", r4, "number 0.5"},
      {"R8", r8(1.25), "number 1.25"},
      {"R8 -0", r8(-0.0), "number -0"},
      {"R8 NaN", r8(std::nan("")), "number NaN"},
      {"R8 infinity", r8(-std::numeric_limits<double>::infinity()), "number -Infinity"},
      {"null interface", none, "object null"},
      {"unknown", unknown, "undefined undefined"},
  };
  for (const Case& c : cases) EXPECT_EQ(to(c.v), c.seen) << c.what;
}

TEST_F(ScriptValues, TextReachesScriptAsItsUtf16Units) {
  struct Case {
    std::u16string text;
    const char* seen;
  };
  const Case cases[] = {
      {u"ab", "string 61,62"},
      {u"", "string "},
      {u"ü日\U0001F600", "string fc,65e5,d83d,de00"},
      {u"a\xD800", "string 61,fffd"},
      {u"\xDC00z", "string fffd,7a"},
  };
  for (const Case& c : cases) {
    VARIANT v = text(c.text);
    EXPECT_EQ(to(v), c.seen);
    VariantClear(&v);
  }
  VARIANT null_text = make(VT_BSTR);
  EXPECT_EQ(to(null_text), "string ");
}

TEST_F(ScriptValues, AnInterfaceBecomesItsHandleAndComesBackAsItself) {
  OneHandle table;
  VARIANT v = make(VT_DISPATCH);
  v.pdispVal = table.object;
  std::uint64_t handle = 0;
  EXPECT_EQ(to(v, &handle, table.new_handle()), "number 7");
  EXPECT_EQ(handle, OneHandle::kHandle);
  EXPECT_EQ(table.handed_out, 1);
  EXPECT_EQ(table.object->refs(), 1u);  // the handle's reference went to the table

  std::string marker = std::string("({ ") + names::handleKey + ": " + std::to_string(handle) + " })";
  VARIANT back = from(marker, table.object_of());
  ASSERT_EQ(back.vt, VT_DISPATCH);
  EXPECT_EQ(back.pdispVal, table.object);
  VariantClear(&back);
}

TEST_F(ScriptValues, RoundTripsKeepTheValue) {
  struct Case {
    const char* what;
    VARIANT v;
    VARTYPE back;
  };
  const Case cases[] = {
      {"I4", i4(123456), VT_I4},        {"R8 fraction", r8(-1.5), VT_R8},
      {"R8 whole", r8(3.0), VT_I4},  // script keeps no difference between 3 and 3.0
      {"R8 large", r8(1e300), VT_R8},   {"text", text(u"Grüße \U0001F600 \"quoted\" \\ back"), VT_BSTR},
      {"null", make(VT_NULL), VT_NULL}, {"empty", make(VT_EMPTY), VT_EMPTY},
  };
  for (const Case& c : cases) {
    std::uint64_t h = 0;
    JSCValue* js = to_js(ctx_, c.v, nullptr, &h);
    VARIANT back;
    ASSERT_TRUE(from_js(js, back, nullptr)) << c.what;
    g_object_unref(js);
    ASSERT_EQ(back.vt, c.back) << c.what;
    if (c.back == VT_I4) {
      EXPECT_EQ(back.lVal, c.v.vt == VT_I4 ? c.v.lVal : c.v.dblVal) << c.what;
    } else if (c.back == VT_R8) {
      EXPECT_EQ(back.dblVal, c.v.dblVal) << c.what;
    } else if (c.back == VT_BSTR) {
      EXPECT_EQ(lumatap::com::bstr_view(back.bstrVal), lumatap::com::bstr_view(c.v.bstrVal));
    }
    VariantClear(&back);
  }
  for (const Case& c : cases) VariantClear(const_cast<VARIANT*>(&c.v));
}

}  // namespace

namespace {

TEST_F(ScriptValues, AnswersInTextTellWhatTheyHoldAsToJsMakesIt) {
  VARIANT yes = make(VT_BOOL), no = make(VT_BOOL), none = make(VT_DISPATCH), unknown = make(VT_UNKNOWN);
  yes.boolVal = VARIANT_TRUE;
  no.boolVal = VARIANT_FALSE;
  VARIANT error = make(VT_ERROR);
  error.scode = DISP_E_PARAMNOTFOUND;
  struct Case {
    const char* what;
    VARIANT v;
    std::string text;
  };
  const Case cases[] = {
      {"empty", make(VT_EMPTY), "u"},
      {"error", error, "u"},
      {"null", make(VT_NULL), "z"},
      {"true", yes, "t"},
      {"false", no, "f"},
      {"I4", i4(-42), "n-42"},
      {"R8", r8(0.1), "n0.1"},
      {"R8 -0", r8(-0.0), "n-0"},
      {"R8 NaN", r8(std::nan("")), "nNaN"},
      {"R8 infinity", r8(std::numeric_limits<double>::infinity()), "nInfinity"},
      {"text", text(u"Grüße \U0001F600"), "sGrüße \xF0\x9F\x98\x80"},
      {"empty text", text(u""), "s"},
      {"null interface", none, "z"},
      {"unknown", unknown, "u"},
  };
  for (const Case& c : cases) {
    std::uint64_t h = 99;
    EXPECT_EQ(to_answer_text(c.v, nullptr, &h), c.text) << c.what;
    EXPECT_EQ(h, 0u) << c.what;
  }
  for (const Case& c : cases) VariantClear(const_cast<VARIANT*>(&c.v));

  OneHandle table;
  VARIANT object = make(VT_DISPATCH);
  object.pdispVal = table.object;
  std::uint64_t h = 0;
  EXPECT_EQ(to_answer_text(object, table.new_handle(), &h), "o7");
  EXPECT_EQ(h, OneHandle::kHandle);
  EXPECT_EQ(table.object->refs(), 1u);
}

TEST_F(ScriptValues, NumbersInTextReadBackExactlyInScript) {
  const double numbers[] = {0.1,     1.0 / 3,  -0.0, 5e-324, 1.7976931348623157e308, 9007199254740993.0,
                            -2.5e-8, 123456789, 1e21, std::nan(""), -std::numeric_limits<double>::infinity()};
  for (double d : numbers) {
    JSCValue* back = eval("Number('" + number_text(d) + "')");
    JSCValue* want = jsc_value_new_number(ctx_, d);
    jsc_context_set_value(ctx_, "back", back);
    jsc_context_set_value(ctx_, "want", want);
    JSCValue* same = eval("Object.is(back, want)");
    EXPECT_TRUE(jsc_value_to_boolean(same)) << number_text(d);
    g_object_unref(same);
    g_object_unref(want);
    g_object_unref(back);
  }
}

}  // namespace
