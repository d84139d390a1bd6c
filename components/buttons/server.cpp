// The in-process server: class factories of the two button classes.
#include <atomic>

#include "button_advisor.h"
#include "button_config.h"
#include "buttons.h"

namespace {

using lumatap::buttons::CButtonAdvisor;
using lumatap::buttons::CButtonConfig;

std::atomic<int> locks{0};

template <class T>
class Factory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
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
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    T* object = new T;
    HRESULT hr = object->ExternalQueryInterface(&riid, out);
    object->ExternalRelease();
    return hr;
  }
  HRESULT LockServer(BOOL lock) override {
    locks += lock ? 1 : -1;
    return S_OK;
  }
};

Factory<CButtonConfig> config_factory;
Factory<CButtonAdvisor> advisor_factory;

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                            void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (clsid == lumatap::buttons::CLSID_ButtonConfig) return config_factory.QueryInterface(riid, out);
  if (clsid == lumatap::buttons::CLSID_ButtonAdvisor) return advisor_factory.QueryInterface(riid, out);
  return CLASS_E_CLASSNOTAVAILABLE;
}

// The objects may hold sockets and main-loop sources: the module stays.
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return S_FALSE; }
