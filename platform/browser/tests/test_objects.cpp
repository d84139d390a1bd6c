#include "test_objects.h"

#include "com/runtime.h"

BEGIN_DISPATCH_MAP(CTestExternal, CCmdTarget)
DISP_FUNCTION(CTestExternal, "Echo", Echo, VT_BSTR, VTS_BSTR)
DISP_FUNCTION(CTestExternal, "Poke", Poke, VT_EMPTY, VTS_NONE)
DISP_FUNCTION(CTestExternal, "Fail", Fail, VT_EMPTY, VTS_NONE)
DISP_PROPERTY_EX(CTestExternal, "Count", GetCount, SetCount, VT_I4)
END_DISPATCH_MAP()

HRESULT TestCounter::QueryInterface(REFIID riid, void** out) {
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch))
    *out = static_cast<IDispatch*>(this);
  else if (IsEqualIID(riid, IID_IPersistPropertyBag))
    *out = static_cast<IPersistPropertyBag*>(this);
  else if (IsEqualIID(riid, IID_IBridgeEventSource))
    *out = static_cast<IBridgeEventSource*>(this);
  else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

HRESULT TestCounter::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  HRESULT hr = S_OK;
  for (UINT i = 0; i < count; ++i) {
    std::u16string n = names[i];
    ids[i] = n == u"Label" ? 1 : n == u"Value" ? 2 : n == u"Tick" ? 3 : DISPID_UNKNOWN;
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT TestCounter::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result, EXCEPINFO*,
                            UINT*) {
  switch (id) {
    case 1:
      if (flags & DISPATCH_PROPERTYPUT) {
        if (p->cArgs != 1 || p->rgvarg[0].vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
        label_ = lumatap::com::bstr_view(p->rgvarg[0].bstrVal);
        return S_OK;
      }
      result->vt = VT_BSTR;
      result->bstrVal = lumatap::com::alloc_bstr(label_);
      return S_OK;
    case 2:
      result->vt = VT_I4;
      result->lVal = value_;
      return S_OK;
    case 3: {
      // A method: a read alone does not run it.
      if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
      ++value_;
      if (sink_) {
        VARIANT v;
        v.vt = VT_I4;
        v.lVal = value_;
        sink_->Fire(u"OnTick", &v, 1);
      }
      return S_OK;
    }
  }
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT TestCounter::Load(IPropertyBag* bag, IErrorLog*) {
  VARIANT v;
  v.vt = VT_I4;
  if (SUCCEEDED(bag->Read(u"start", &v, nullptr))) value_ = v.lVal;
  VARIANT s;
  s.vt = VT_EMPTY;
  if (SUCCEEDED(bag->Read(u"LABEL", &s, nullptr))) {
    label_ = lumatap::com::bstr_view(s.bstrVal);
    VariantClear(&s);
  }
  return S_OK;
}

namespace {
HRESULT make_counter(REFIID riid, void** out) {
  auto* c = new TestCounter;
  HRESULT hr = c->QueryInterface(riid, out);
  c->Release();
  return hr;
}
lumatap::com::BuiltinClassFactory counter_factory(make_counter);
}  // namespace

void register_test_counter() { lumatap::com::register_builtin_class(CLSID_TestCounter, &counter_factory); }
