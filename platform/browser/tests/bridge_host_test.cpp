#include "browser/bridge_host.h"

#include <gtest/gtest.h>

#include "test_objects.h"

using namespace lumatap::browser;

namespace {

HRESULT invoke(IDispatch* d, const char16_t* name, WORD flags, std::vector<VARIANT> args, VARIANT* result) {
  LPOLESTR n = const_cast<LPOLESTR>(name);
  DISPID id;
  HRESULT hr = d->GetIDsOfNames(IID_NULL, &n, 1, 0, &id);
  if (FAILED(hr)) return hr;
  DISPID put = DISPID_PROPERTYPUT;
  bool is_put = flags == DISPATCH_PROPERTYPUT;
  DISPPARAMS p{args.data(), is_put ? &put : nullptr, static_cast<UINT>(args.size()), is_put ? 1u : 0u};
  VariantInit(result);
  hr = d->Invoke(id, IID_NULL, 0, flags, &p, result, nullptr, nullptr);
  for (auto& a : args) VariantClear(&a);
  return hr;
}

TEST(BridgeWrap, ReadsNeverRunMethodsOfTheClassLibrary) {
  auto* external = new CTestExternal;
  IDispatch* w = bridge_wrap(external->GetIDispatch(FALSE));
  VARIANT r;
  EXPECT_EQ(invoke(w, u"Poke", DISPATCH_PROPERTYGET, {}, &r), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(external->pokes, 0);
  EXPECT_EQ(invoke(w, u"Poke", DISPATCH_METHOD, {}, &r), S_OK);
  EXPECT_EQ(external->pokes, 1);
  // A property reads and writes as before.
  VARIANT seven;
  seven.vt = VT_I4;
  seven.lVal = 7;
  EXPECT_EQ(invoke(w, u"Count", DISPATCH_PROPERTYPUT, {seven}, &r), S_OK);
  EXPECT_EQ(invoke(w, u"Count", DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_EQ(r.lVal, 7);
  EXPECT_EQ(member_kind(external->GetIDispatch(FALSE), 1), MemberKind::method);
  EXPECT_EQ(member_kind(external->GetIDispatch(FALSE), 4), MemberKind::property);
  EXPECT_EQ(member_kind(external->GetIDispatch(FALSE), 99), MemberKind::unknown);
  w->Release();
  external->ExternalRelease();
}

TEST(BridgeWrap, OneWrapperPerObject) {
  auto* external = new CTestExternal;
  IDispatch* a = bridge_wrap(external->GetIDispatch(FALSE));
  IDispatch* b = bridge_wrap(external->GetIDispatch(FALSE));
  EXPECT_EQ(a, b);
  a->Release();
  b->Release();
  // Once gone, a new wrapper is made for the same object.
  IDispatch* c = bridge_wrap(external->GetIDispatch(FALSE));
  EXPECT_NE(c, nullptr);
  c->Release();
  external->ExternalRelease();
}

TEST(ParamBag, ReadsByNameWithoutRegardToCaseInTheAskedType) {
  IPropertyBag* bag = new_param_bag({{u"ButtonID", u"203"}, {u"Label", u"Grüße"}});
  struct Case {
    const char16_t* name;
    VARTYPE want;
    HRESULT hr;
    VARTYPE got;
  };
  const Case cases[] = {{u"buttonid", VT_I4, S_OK, VT_I4},
                        {u"BUTTONID", VT_EMPTY, S_OK, VT_BSTR},
                        {u"label", VT_BSTR, S_OK, VT_BSTR},
                        {u"Label", VT_I4, DISP_E_TYPEMISMATCH, VT_EMPTY},
                        {u"missing", VT_EMPTY, E_INVALIDARG, VT_EMPTY}};
  for (const auto& c : cases) {
    VARIANT v;
    VariantInit(&v);
    v.vt = c.want;
    HRESULT hr = bag->Read(c.name, &v, nullptr);
    EXPECT_EQ(hr == S_OK, c.hr == S_OK) << static_cast<int>(c.want);
    if (SUCCEEDED(hr)) {
      EXPECT_EQ(v.vt, c.got);
      if (v.vt == VT_I4) {
        EXPECT_EQ(v.lVal, 203);
      }
    }
    VariantClear(&v);
  }
  bag->Release();
}

class RecordingChannel : public lumatap::com::remoting::EventChannel {
 public:
  std::vector<std::pair<std::u16string, LONG>> fired;
  bool fire(std::u16string_view name, const std::vector<VARIANT>& args) override {
    fired.emplace_back(std::u16string(name), args.empty() ? -1 : args[0].lVal);
    return true;
  }
};

TEST(HostedObject, GetsItsParametersAndRaisesEventsUntilReleased) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  register_test_counter();
  auto channel = std::make_shared<RecordingChannel>();
  IDispatch* obj = nullptr;
  ASSERT_EQ(create_hosted_object(CLSID_TestCounter, {{u"Start", u"41"}, {u"Label", u"x"}}, channel, &obj),
            S_OK);
  VARIANT r;
  ASSERT_EQ(invoke(obj, u"Value", DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_EQ(r.lVal, 41);
  ASSERT_EQ(invoke(obj, u"Tick", DISPATCH_METHOD, {}, &r), S_OK);
  ASSERT_EQ(channel->fired.size(), 1u);
  EXPECT_EQ(channel->fired[0].first, u"OnTick");
  EXPECT_EQ(channel->fired[0].second, 42);
  obj->Release();
  // The sink was withdrawn and the object is gone with its last reference.
  EXPECT_EQ(TestCounter::live, 0);
  CoUninitialize();
}

TEST(HostedObject, AnUnregisteredClassFails) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  GUID nobody = {0x12345678, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
  IDispatch* obj = reinterpret_cast<IDispatch*>(1);
  EXPECT_TRUE(FAILED(create_hosted_object(nobody, {}, nullptr, &obj)));
  EXPECT_EQ(obj, nullptr);
  CoUninitialize();
}

}  // namespace
