// An in-process server for the class-lookup tests: one class whose objects
// answer IUnknown and IDispatch, with a count of live objects.
#include <atomic>

#include "com/com.h"

namespace {

constexpr CLSID kClass = {0x6A1F0C3E, 0x2B7D, 0x4C11, {0x9E, 0x20, 0x5D, 0x41, 0x7A, 0x33, 0x10, 0x01}};
std::atomic<int> live{0};

class Object final : public IDispatch {
 public:
  Object() { ++live; }
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (r == 0) {
      --live;
      delete this;
    }
    return r;
  }
  HRESULT GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) override {
    ids[0] = 7;
    return S_OK;
  }
  // DISPID_VALUE and 7 give the text "served".
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    if (id != 7 && id != DISPID_VALUE) return DISP_E_MEMBERNOTFOUND;
    if (result) {
      result->vt = VT_BSTR;
      result->bstrVal = SysAllocString(u"served");
    }
    return S_OK;
  }

 private:
  ~Object() = default;
  std::atomic<ULONG> refs_{1};
};

class Factory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    Object* o = new Object;
    HRESULT hr = o->QueryInterface(riid, out);
    o->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};
Factory factory;

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                            void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!(clsid == kClass)) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(riid, out);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return live == 0 ? S_OK : S_FALSE;
}

extern "C" __attribute__((visibility("default"))) int lumatap_test_server_live() { return live; }
