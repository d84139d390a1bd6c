#include "afx/inproc_server.h"

namespace lumatap::afx {

HRESULT InprocClassFactory::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IClassFactory) {
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT InprocClassFactory::LockServer(BOOL lock) {
  locks_ += lock ? 1 : -1;
  return S_OK;
}

HRESULT inproc_get_class_object(std::span<const InprocClass> classes, REFCLSID clsid, REFIID riid,
                                void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (const InprocClass& c : classes)
    if (*c.clsid == clsid) return c.factory->QueryInterface(riid, out);
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT inproc_can_unload_now(std::span<const InprocClass> classes) {
  for (const InprocClass& c : classes)
    if (c.factory->in_use()) return S_FALSE;
  return S_OK;
}

}  // namespace lumatap::afx
