// The dispatch map of an object shaped like the scripting object: eleven
// methods numbered by position, called by name without regard to case.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "afx/afxwin.h"

namespace {

const IID IID_ITestExternal = {0x533193AC, 0x76CD, 0x11D2, {0x87, 0x77, 0, 0, 0, 0, 0, 0}};

class CTestExternal : public CCmdTarget {
  DECLARE_DYNCREATE(CTestExternal)

 public:
  CTestExternal() { EnableAutomation(); }
  ~CTestExternal() override { ++destroyed; }

  std::vector<std::string> calls;  // "name(arg,arg)"
  static int destroyed;
  static int final_releases;

 protected:
  void OnFinalRelease() override {
    ++final_releases;
    CCmdTarget::OnFinalRelease();
  }

  void close() { calls.push_back("close()"); }
  BSTR getModuleFilename() { return text("getModuleFilename", "C:\\Tools\\brisklet.exe"); }
  BSTR getModuleDirectory() { return text("getModuleDirectory", "C:\\Tools\\"); }
  BSTR getCurrentDirectory() { return text("getCurrentDirectory", "C:\\"); }
  BSTR getMachineType() { return text("getMachineType", "desktop"); }
  BOOL isUsePortal() {
    calls.push_back("isUsePortal()");
    return FALSE;
  }
  BOOL shellExecute(LPCTSTR file, LPCTSTR params) {
    calls.push_back(std::string("shellExecute(") + file + "," + params + ")");
    return TRUE;
  }
  BOOL isExecutable(LPCTSTR path) {
    calls.push_back(std::string("isExecutable(") + path + ")");
    return std::string(path) == "two" ? 2 : 0;  // any nonzero value is true
  }
  BOOL messageBeep() {
    calls.push_back("messageBeep()");
    return TRUE;
  }
  BSTR browse(LPCTSTR kind) {
    calls.push_back(std::string("browse(") + kind + ")");
    if (std::string(kind) == "oom") AfxThrowMemoryException();
    if (std::string(kind) == "std") throw std::runtime_error("broken");
    if (std::string(kind) == "disp") AfxThrowOleDispatchException(0, "no dialog");
    return CString().AllocSysString();
  }
  BSTR getFilename(LPCTSTR path) {
    calls.push_back(std::string("getFilename(") + path + ")");
    return CString(path).AllocSysString();
  }

  BSTR text(const char* name, const char* value) {
    calls.push_back(std::string(name) + "()");
    return CString(value).AllocSysString();
  }

  DECLARE_DISPATCH_MAP()
  DECLARE_INTERFACE_MAP()
};
int CTestExternal::destroyed = 0;
int CTestExternal::final_releases = 0;

IMPLEMENT_DYNCREATE(CTestExternal, CCmdTarget)

BEGIN_DISPATCH_MAP(CTestExternal, CCmdTarget)
DISP_FUNCTION(CTestExternal, "close", close, VT_EMPTY, VTS_NONE)
DISP_FUNCTION(CTestExternal, "getModuleFilename", getModuleFilename, VT_BSTR, VTS_NONE)
DISP_FUNCTION(CTestExternal, "getModuleDirectory", getModuleDirectory, VT_BSTR, VTS_NONE)
DISP_FUNCTION(CTestExternal, "getCurrentDirectory", getCurrentDirectory, VT_BSTR, VTS_NONE)
DISP_FUNCTION(CTestExternal, "getMachineType", getMachineType, VT_BSTR, VTS_NONE)
DISP_FUNCTION(CTestExternal, "isUsePortal", isUsePortal, VT_BOOL, VTS_NONE)
DISP_FUNCTION(CTestExternal, "shellExecute", shellExecute, VT_BOOL, VTS_BSTR VTS_BSTR)
DISP_FUNCTION(CTestExternal, "isExecutable", isExecutable, VT_BOOL, VTS_BSTR)
DISP_FUNCTION(CTestExternal, "messageBeep", messageBeep, VT_BOOL, VTS_NONE)
DISP_FUNCTION(CTestExternal, "browse", browse, VT_BSTR, VTS_BSTR)
DISP_FUNCTION(CTestExternal, "getFilename", getFilename, VT_BSTR, VTS_BSTR)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(CTestExternal, CCmdTarget)
INTERFACE_PART(CTestExternal, IID_ITestExternal, Dispatch)
END_INTERFACE_MAP()

// Argument values in their natural order.
struct Arg {
  VARIANT v;
};
Arg bstr(const char16_t* s) {
  Arg a;
  a.v.vt = VT_BSTR;
  a.v.bstrVal = SysAllocString(s);
  return a;
}
Arg i4(LONG x) {
  Arg a;
  a.v.vt = VT_I4;
  a.v.lVal = x;
  return a;
}
Arg r8(double x) {
  Arg a;
  a.v.vt = VT_R8;
  a.v.dblVal = x;
  return a;
}
Arg boolean(bool b) {
  Arg a;
  a.v.vt = VT_BOOL;
  a.v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
  return a;
}
Arg null() {
  Arg a;
  a.v.vt = VT_NULL;
  return a;
}

class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LC_ALL", "en_US", 1);  // code page 1252
    object = new CTestExternal;
    disp = object->GetIDispatch(FALSE);
  }
  void TearDown() override { object->InternalRelease(); }

  DISPID id_of(const char16_t* name, HRESULT* hr_out = nullptr) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = 12345;
    HRESULT hr = disp->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (hr_out) *hr_out = hr;
    return id;
  }

  // Passes args last-first, as the platform does.
  HRESULT call(DISPID id, std::vector<Arg> args, VARIANT* result, WORD flags = DISPATCH_METHOD,
               UINT* arg_err = nullptr, EXCEPINFO* excep = nullptr) {
    std::vector<VARIANT> reversed;
    for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back(it->v);
    DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    HRESULT hr = disp->Invoke(id, IID_NULL, 0, flags, &params, result, excep, arg_err);
    for (VARIANT& v : reversed) VariantClear(&v);
    return hr;
  }

  CTestExternal* object = nullptr;
  IDispatch* disp = nullptr;
};

TEST_F(Dispatch, NamesAreNumberedByPositionAndMatchedWithoutCase) {
  struct Case {
    const char16_t* name;
    DISPID id;
  } cases[] = {
      {u"close", 1},
      {u"Close", 1},
      {u"CLOSE", 1},
      {u"getModuleFilename", 2},
      {u"getModuleDirectory", 3},
      {u"getCurrentDirectory", 4},
      {u"getMachineType", 5},
      {u"isUsePortal", 6},
      {u"shellExecute", 7},
      {u"ShellExecute", 7},
      {u"isExecutable", 8},
      {u"messageBeep", 9},
      {u"browse", 10},
      {u"getFilename", 11},
      {u"GETFILENAME", 11},
  };
  for (const Case& c : cases) {
    HRESULT hr;
    EXPECT_EQ(id_of(c.name, &hr), c.id)
        << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    EXPECT_EQ(hr, S_OK);
  }
}

TEST_F(Dispatch, UnknownNamesFail) {
  for (const char16_t* name : {u"clos", u"closeX", u"", u"cl\u00f6se", u"close ", u"getFile\u0000name"}) {
    HRESULT hr;
    EXPECT_EQ(id_of(name, &hr), DISPID_UNKNOWN);
    EXPECT_EQ(hr, DISP_E_UNKNOWNNAME);
  }
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"close"), const_cast<LPOLESTR>(u"param")};
  DISPID ids[2] = {0, 0};
  EXPECT_EQ(disp->GetIDsOfNames(IID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
  EXPECT_EQ(disp->GetIDsOfNames(IID_IDispatch, names, 1, 0, ids), DISP_E_UNKNOWNINTERFACE);
}

struct InvokeCase {
  const char* name;
  DISPID id;
  std::vector<Arg> args;
  WORD flags;
  HRESULT hr;
  UINT arg_err;      // checked when hr is a conversion error
  const char* call;  // the handler's record, nullptr: handler not called
  VARTYPE result_vt;
  const char16_t* text;  // VT_BSTR result
  VARIANT_BOOL truth;    // VT_BOOL result
};

TEST_F(Dispatch, InvokeRules) {
  const UINT kNoArgErr = 999;
  std::vector<InvokeCase> cases = {
      {"close", 1, {}, DISPATCH_METHOD, S_OK, kNoArgErr, "close()", VT_EMPTY, nullptr, 0},
      {"close with an argument",
       1,
       {i4(1)},
       DISPATCH_METHOD,
       DISP_E_BADPARAMCOUNT,
       kNoArgErr,
       nullptr,
       VT_EMPTY,
       nullptr,
       0},
      {"getMachineType",
       5,
       {},
       DISPATCH_METHOD | DISPATCH_PROPERTYGET,
       S_OK,
       kNoArgErr,
       "getMachineType()",
       VT_BSTR,
       u"desktop",
       0},
      {"isUsePortal",
       6,
       {},
       DISPATCH_METHOD,
       S_OK,
       kNoArgErr,
       "isUsePortal()",
       VT_BOOL,
       nullptr,
       VARIANT_FALSE},
      {"shellExecute",
       7,
       {bstr(u"prog.exe"), bstr(u"-x")},
       DISPATCH_METHOD,
       S_OK,
       kNoArgErr,
       "shellExecute(prog.exe,-x)",
       VT_BOOL,
       nullptr,
       VARIANT_TRUE},
      {"shellExecute one short",
       7,
       {bstr(u"prog.exe")},
       DISPATCH_METHOD,
       DISP_E_PARAMNOTOPTIONAL,
       kNoArgErr,
       nullptr,
       VT_EMPTY,
       nullptr,
       0},
      {"shellExecute one over",
       7,
       {bstr(u"a"), bstr(u"b"), bstr(u"c")},
       DISPATCH_METHOD,
       DISP_E_BADPARAMCOUNT,
       kNoArgErr,
       nullptr,
       VT_EMPTY,
       nullptr,
       0},
      {"browse without its argument",
       10,
       {},
       DISPATCH_METHOD,
       DISP_E_PARAMNOTOPTIONAL,
       kNoArgErr,
       nullptr,
       VT_EMPTY,
       nullptr,
       0},
      {"isExecutable nonzero is true",
       8,
       {bstr(u"two")},
       DISPATCH_METHOD,
       S_OK,
       kNoArgErr,
       "isExecutable(two)",
       VT_BOOL,
       nullptr,
       VARIANT_TRUE},
      {"getFilename(42)",
       11,
       {i4(42)},
       DISPATCH_METHOD,
       S_OK,
       kNoArgErr,
       "getFilename(42)",
       VT_BSTR,
       u"42",
       0},
      {"getFilename(1.5)",
       11,
       {r8(1.5)},
       DISPATCH_METHOD,
       S_OK,
       kNoArgErr,
       "getFilename(1.5)",
       VT_BSTR,
       u"1.5",
       0},
      {"getFilename(true)",
       11,
       {boolean(true)},
       DISPATCH_METHOD,
       S_OK,
       kNoArgErr,
       "getFilename(True)",
       VT_BSTR,
       u"True",
       0},
      {"getFilename(null)",
       11,
       {null()},
       DISPATCH_METHOD,
       DISP_E_TYPEMISMATCH,
       0,
       nullptr,
       VT_EMPTY,
       nullptr,
       0},
      {"first of two is null",
       7,
       {null(), bstr(u"x")},
       DISPATCH_METHOD,
       DISP_E_TYPEMISMATCH,
       1,
       nullptr,
       VT_EMPTY,
       nullptr,
       0},
      {"second of two is null",
       7,
       {bstr(u"x"), null()},
       DISPATCH_METHOD,
       DISP_E_TYPEMISMATCH,
       0,
       nullptr,
       VT_EMPTY,
       nullptr,
       0},
      {"id past the table",
       12,
       {},
       DISPATCH_METHOD,
       DISP_E_MEMBERNOTFOUND,
       kNoArgErr,
       nullptr,
       VT_EMPTY,
       nullptr,
       0},
      {"id 0", 0, {}, DISPATCH_METHOD, DISP_E_MEMBERNOTFOUND, kNoArgErr, nullptr, VT_EMPTY, nullptr, 0},
      {"id -1", -1, {}, DISPATCH_METHOD, DISP_E_MEMBERNOTFOUND, kNoArgErr, nullptr, VT_EMPTY, nullptr, 0},
      {"base level, empty",
       0x10001,
       {},
       DISPATCH_METHOD,
       DISP_E_MEMBERNOTFOUND,
       kNoArgErr,
       nullptr,
       VT_EMPTY,
       nullptr,
       0},
      {"put on a method",
       1,
       {},
       DISPATCH_PROPERTYPUT,
       DISP_E_MEMBERNOTFOUND,
       kNoArgErr,
       nullptr,
       VT_EMPTY,
       nullptr,
       0},
  };
  for (InvokeCase& c : cases) {
    object->calls.clear();
    VARIANT result;
    result.vt = VT_I4;  // garbage the call must overwrite
    UINT arg_err = kNoArgErr;
    HRESULT hr = call(c.id, c.args, &result, c.flags, &arg_err);
    EXPECT_EQ(hr, c.hr) << c.name;
    if (c.hr == DISP_E_TYPEMISMATCH) {
      EXPECT_EQ(arg_err, c.arg_err) << c.name;
    }
    if (c.call) {
      ASSERT_EQ(object->calls.size(), 1u) << c.name;
      EXPECT_EQ(object->calls[0], c.call) << c.name;
    } else {
      EXPECT_TRUE(object->calls.empty()) << c.name << ": handler must not run";
    }
    EXPECT_EQ(result.vt, c.result_vt) << c.name;
    if (c.result_vt == VT_BSTR && c.text) {
      EXPECT_EQ(lumatap::com::bstr_view(result.bstrVal), c.text) << c.name;
    }
    if (c.result_vt == VT_BOOL) {
      EXPECT_EQ(result.boolVal, c.truth) << c.name;
    }
    VariantClear(&result);
  }
}

TEST_F(Dispatch, NamedArgumentsAreRefusedForMethods) {
  VARIANT arg;
  arg.vt = VT_BSTR;
  arg.bstrVal = SysAllocString(u"x");
  DISPID named = 0;
  DISPPARAMS params = {&arg, &named, 1, 1};
  object->calls.clear();
  EXPECT_EQ(disp->Invoke(11, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
            DISP_E_NONAMEDARGS);
  EXPECT_TRUE(object->calls.empty());
  VariantClear(&arg);
  EXPECT_EQ(disp->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  EXPECT_EQ(disp->Invoke(1, IID_IDispatch, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);
}

TEST_F(Dispatch, ResultMayBeDropped) {
  object->calls.clear();
  EXPECT_EQ(call(11, {bstr(u"C:\\a\\b.txt")}, nullptr), S_OK);
  EXPECT_EQ(object->calls, std::vector<std::string>{"getFilename(C:\\a\\b.txt)"});
}

TEST_F(Dispatch, ByReferenceArgumentsAreReadThrough) {
  BSTR s = SysAllocString(u"ref");
  VARIANT arg;
  arg.vt = VT_BSTR | VT_BYREF;
  arg.pbstrVal = &s;
  DISPPARAMS params = {&arg, nullptr, 1, 0};
  VARIANT result;
  ASSERT_EQ(disp->Invoke(11, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(lumatap::com::bstr_view(result.bstrVal), u"ref");
  VariantClear(&result);
  SysFreeString(s);
}

TEST_F(Dispatch, HandlerExceptionsBecomeDispatchExceptions) {
  struct Case {
    const char16_t* kind;
    SCODE scode;
    const char16_t* description;
  } cases[] = {
      {u"oom", E_OUTOFMEMORY, u"Out of memory."},
      {u"std", E_UNEXPECTED, u"broken"},
      {u"disp", E_FAIL, u"no dialog"},
  };
  for (const Case& c : cases) {
    EXCEPINFO excep;
    VARIANT result;
    EXPECT_EQ(call(10, {bstr(c.kind)}, &result, DISPATCH_METHOD, nullptr, &excep), DISP_E_EXCEPTION);
    EXPECT_EQ(result.vt, VT_EMPTY);
    EXPECT_EQ(excep.scode, c.scode);
    EXPECT_EQ(lumatap::com::bstr_view(excep.bstrDescription), c.description);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrHelpFile);
  }
  // Without an exception record as well.
  EXPECT_EQ(call(10, {bstr(u"oom")}, nullptr), DISP_E_EXCEPTION);
}

TEST_F(Dispatch, TextCrossesTheAnsiCodePage) {
  object->calls.clear();
  VARIANT result;
  ASSERT_EQ(call(11, {bstr(u"Caf\u00e9 \u20ac")}, &result), S_OK);
  EXPECT_EQ(object->calls[0], "getFilename(Caf\xe9 \x80)");  // 1252 bytes
  EXPECT_EQ(lumatap::com::bstr_view(result.bstrVal), u"Caf\u00e9 \u20ac");
  VariantClear(&result);
  // A character the code page cannot hold is lost on the way in.
  ASSERT_EQ(call(11, {bstr(u"a\u4e2db")}, &result), S_OK);
  std::u16string back(lumatap::com::bstr_view(result.bstrVal));
  EXPECT_EQ(back.find(u'\u4e2d'), std::u16string::npos);
  EXPECT_EQ(back.front(), u'a');
  EXPECT_EQ(back.back(), u'b');
  VariantClear(&result);
}

TEST_F(Dispatch, NoTypeInformation) {
  UINT count = 5;
  EXPECT_EQ(disp->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
  EXPECT_EQ(disp->GetTypeInfo(0, 0, &info), E_NOTIMPL);
  EXPECT_EQ(info, nullptr);
}

// Properties, and a derived class whose base's entries keep their ids one
// level up.
class CTestProps : public CCmdTarget {
 public:
  CTestProps() { EnableAutomation(); }
  CString title = "Mail";
  LONG count = 3;

 protected:
  BSTR GetTitle() { return title.AllocSysString(); }
  void SetTitle(LPCTSTR t) { title = t; }
  BOOL GetRestorable() { return TRUE; }
  LONG GetCount() { return count; }
  void SetCount(LONG c) { count = c; }
  DECLARE_DISPATCH_MAP()
};

BEGIN_DISPATCH_MAP(CTestProps, CCmdTarget)
DISP_PROPERTY_EX(CTestProps, "Title", GetTitle, SetTitle, VT_BSTR)
DISP_PROPERTY_EX(CTestProps, "Restorable", GetRestorable, SetNotSupported, VT_BOOL)
DISP_PROPERTY_EX(CTestProps, "Count", GetCount, SetCount, VT_I4)
END_DISPATCH_MAP()

class CTestDerived : public CTestProps {
 protected:
  void extra() { ++extra_calls; }
  DECLARE_DISPATCH_MAP()

 public:
  int extra_calls = 0;
};

BEGIN_DISPATCH_MAP(CTestDerived, CTestProps)
DISP_FUNCTION(CTestDerived, "extra", extra, VT_EMPTY, VTS_NONE)
END_DISPATCH_MAP()

HRESULT put(IDispatch* d, DISPID id, VARIANT value, UINT named_count = 1) {
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {&value, &named, 1, named_count};
  HRESULT hr = d->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
  VariantClear(&value);
  return hr;
}

TEST(DispatchProperties, GetPutAndReadOnly) {
  CTestProps* p = new CTestProps;
  IDispatch* d = p->GetIDispatch(FALSE);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT r;
  ASSERT_EQ(d->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr), S_OK);
  EXPECT_EQ(lumatap::com::bstr_view(r.bstrVal), u"Mail");
  VariantClear(&r);
  EXPECT_EQ(put(d, 1, bstr(u"Search").v), S_OK);
  EXPECT_EQ(p->title, "Search");
  EXPECT_EQ(put(d, 1, bstr(u"x").v, 0), DISP_E_PARAMNOTOPTIONAL);
  EXPECT_EQ(put(d, 2, boolean(false).v), DISP_E_EXCEPTION);  // read-only
  EXPECT_EQ(put(d, 3, bstr(u"12").v), S_OK);                 // converted to the property's type
  EXPECT_EQ(p->count, 12);
  EXPECT_EQ(put(d, 3, bstr(u"twelve").v), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(p->count, 12);
  ASSERT_EQ(d->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr), S_OK);
  EXPECT_EQ(r.vt, VT_BOOL);
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
  VARIANT arg = i4(1).v;
  DISPPARAMS one = {&arg, nullptr, 1, 0};
  EXPECT_EQ(d->Invoke(3, IID_NULL, 0, DISPATCH_PROPERTYGET, &one, &r, nullptr, nullptr),
            DISP_E_BADPARAMCOUNT);
  p->InternalRelease();
}

TEST(DispatchProperties, BaseEntriesSitOneLevelUp) {
  CTestDerived* p = new CTestDerived;
  IDispatch* d = p->GetIDispatch(FALSE);
  struct Case {
    const char16_t* name;
    DISPID id;
  } cases[] = {{u"extra", 1}, {u"title", 0x10001}, {u"Restorable", 0x10002}, {u"COUNT", 0x10003}};
  for (const Case& c : cases) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(c.name)};
    DISPID id = 0;
    EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, c.id);
  }
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT r;
  ASSERT_EQ(d->Invoke(0x10001, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr), S_OK);
  EXPECT_EQ(lumatap::com::bstr_view(r.bstrVal), u"Mail");
  VariantClear(&r);
  EXPECT_EQ(d->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(p->extra_calls, 1);
  EXPECT_EQ(d->Invoke(0x10004, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(d->Invoke(0x20001, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  p->InternalRelease();
}

// Identity and lifetime of the object behind the dispatch implementation.
TEST(DispatchIdentity, InterfacesOfTheObject) {
  CTestExternal::destroyed = 0;
  CTestExternal::final_releases = 0;
  CTestExternal* o = new CTestExternal;
  EXPECT_EQ(o->m_dwRef, 1);
  IUnknown* u1 = nullptr;
  IUnknown* u2 = nullptr;
  ASSERT_EQ(o->ExternalQueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u1)), S_OK);
  IDispatch* d = nullptr;
  ASSERT_EQ(o->ExternalQueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
  ASSERT_EQ(d->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u2)), S_OK);
  EXPECT_EQ(u1, u2);
  IDispatch* custom = nullptr;
  ASSERT_EQ(u1->QueryInterface(IID_ITestExternal, reinterpret_cast<void**>(&custom)), S_OK);
  EXPECT_EQ(custom, d);
  EXPECT_EQ(custom, o->GetIDispatch(FALSE));
  EXPECT_EQ(CCmdTarget::FromIDispatch(d), o);
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(d->QueryInterface(IID_IPropertyBag, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(o->m_dwRef, 5);
  u1->Release();
  u2->Release();
  custom->Release();
  EXPECT_EQ(d->Release(), 1u);
  EXPECT_EQ(CTestExternal::final_releases, 0);
  EXPECT_EQ(o->InternalRelease(), 0u);
  EXPECT_EQ(CTestExternal::final_releases, 1);
  EXPECT_EQ(CTestExternal::destroyed, 1);
}

TEST(DispatchIdentity, RuntimeClassCreatesTheObject) {
  const CRuntimeClass* rc = RUNTIME_CLASS(CTestExternal);
  EXPECT_STREQ(rc->m_lpszClassName, "CTestExternal");
  EXPECT_EQ(CRuntimeClass::FromName("CTestExternal"), rc);
  EXPECT_TRUE(rc->IsDerivedFrom(RUNTIME_CLASS(CCmdTarget)));
  CObject* obj = rc->CreateObject();
  ASSERT_NE(obj, nullptr);
  EXPECT_TRUE(obj->IsKindOf(RUNTIME_CLASS(CTestExternal)));
  EXPECT_TRUE(obj->IsKindOf(RUNTIME_CLASS(CCmdTarget)));
  EXPECT_FALSE(obj->IsKindOf(RUNTIME_CLASS(CWinApp)));
  auto* target = static_cast<CCmdTarget*>(obj);
  EXPECT_TRUE(target->IsAutomationEnabled());
  target->InternalRelease();
  EXPECT_EQ(RUNTIME_CLASS(CCmdTarget)->CreateObject(), nullptr);  // not dynamically creatable
}

}  // namespace
