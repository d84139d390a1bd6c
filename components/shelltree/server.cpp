// The in-process server of the namespace tree view control.
#include "com/com.h"
#include "shell_tree.h"

namespace {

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
  // One static factory for the library's life.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* object = new CShellTree;
    HRESULT hr = object->ExternalQueryInterface(&riid, out);
    object->InternalRelease();
    return hr;
  }
  HRESULT LockServer(BOOL lock) override {
    locks_ += lock ? 1 : -1;
    return S_OK;
  }
  int locks_ = 0;
};
Factory factory;

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                            void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!(clsid == CLSID_ShellTree)) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(riid, out);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return CShellTree::live_objects() == 0 && factory.locks_ <= 0 ? S_OK : S_FALSE;
}
