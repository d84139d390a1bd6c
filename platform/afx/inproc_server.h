// In-process servers: the class objects of CCmdTarget classes and the two
// entry points a server library exports, answered from one table.
//
//   lumatap::afx::InprocFactory<CThing> thing_factory;
//   const lumatap::afx::InprocClass classes[] = {{&CLSID_Thing, &thing_factory}};
//   LUMATAP_INPROC_SERVER(classes)
#pragma once
#include <atomic>
#include <span>
#include <type_traits>

#include "afx/cmdtarget.h"

namespace lumatap::afx {

// One static class object per class for the library's life: its references
// count nothing, its locks keep the library loaded.
class InprocClassFactory : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override;
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT LockServer(BOOL lock) override;

  // Locked, or objects of the class alive: the library must stay.
  virtual bool in_use() const = 0;

 protected:
  InprocClassFactory() = default;
  ~InprocClassFactory() = default;
  std::atomic<LONG> locks_{0};
};

// Objects of T, created with one reference that the requested interface
// takes over; no aggregation. A class that counts its objects
// (static int live_objects()) lets the library go when none is left; one
// that does not keeps it loaded, as nothing says its objects are gone.
template <class T>
class InprocFactory final : public InprocClassFactory {
  static_assert(std::is_base_of_v<CCmdTarget, T>);

 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    T* object = new T;
    HRESULT hr = object->ExternalQueryInterface(&riid, out);
    object->InternalRelease();  // the creator's reference: on failure it deletes the object
    return hr;
  }
  bool in_use() const override {
    if constexpr (requires { T::live_objects(); })
      return locks_ > 0 || T::live_objects() > 0;
    else
      return true;
  }
};

struct InprocClass {
  const CLSID* clsid;
  InprocClassFactory* factory;
};

// DllGetClassObject over the table: the class object of clsid, as riid.
HRESULT inproc_get_class_object(std::span<const InprocClass> classes, REFCLSID clsid, REFIID riid,
                                void** out);
// DllCanUnloadNow over the table: S_OK when no class is in use.
HRESULT inproc_can_unload_now(std::span<const InprocClass> classes);

}  // namespace lumatap::afx

// Defines the library's DllGetClassObject and DllCanUnloadNow from a table of
// InprocClass; they are its only exports when it builds with hidden visibility.
#define LUMATAP_INPROC_SERVER(classes)                                                                     \
  extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, \
                                                                              void** out) {                \
    return ::lumatap::afx::inproc_get_class_object(classes, clsid, riid, out);                             \
  }                                                                                                        \
  extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {                            \
    return ::lumatap::afx::inproc_can_unload_now(classes);                                                 \
  }
