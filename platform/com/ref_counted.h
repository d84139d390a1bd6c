// The common shape of a small object with one interface: QueryInterface for
// IUnknown and that interface, a reference count, and deletion at zero.
// kBaseIds names the interfaces Interface derives from (IDispatch for a dual
// interface), which share its table and so are answered with the same pointer.
#pragma once
#include <atomic>

#include "com/unknown.h"

namespace lumatap::com {

template <class Interface, const IID& kInterfaceId, const IID&... kBaseIds>
class RefCounted : public Interface {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, kInterfaceId) ||
        (IsEqualIID(riid, kBaseIds) || ...)) {
      *out = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~RefCounted() = default;

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace lumatap::com
