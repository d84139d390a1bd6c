// An in-process server for the class-lookup tests: one class whose objects
// answer IUnknown and IDispatch, with a count of live objects.
#include <atomic>

#include "afx/inproc_server.h"

namespace {

constexpr CLSID kClass = {0x6A1F0C3E, 0x2B7D, 0x4C11, {0x9E, 0x20, 0x5D, 0x41, 0x7A, 0x33, 0x10, 0x01}};
std::atomic<int> live{0};

// Its own IDispatch rather than a dispatch map: every name is id 7.
class CServed final : public CCmdTarget {
 public:
  CServed() { ++live; }
  ~CServed() override { --live; }
  static int live_objects() { return live; }

  BEGIN_INTERFACE_PART(Dispatch, IDispatch)
  STDMETHOD(GetTypeInfoCount)(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) override {
    ids[0] = 7;
    return S_OK;
  }
  // DISPID_VALUE and 7 give the text "served".
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    if (id != 7 && id != DISPID_VALUE) return DISP_E_MEMBERNOTFOUND;
    if (result) {
      result->vt = VT_BSTR;
      result->bstrVal = SysAllocString(u"served");
    }
    return S_OK;
  }
  END_INTERFACE_PART(Dispatch)
  DECLARE_INTERFACE_MAP()
};

BEGIN_INTERFACE_MAP(CServed, CCmdTarget)
INTERFACE_PART(CServed, IID_IDispatch, Dispatch)
END_INTERFACE_MAP()

ULONG CServed::XDispatch::AddRef() { return m_pOuter->ExternalAddRef(); }
ULONG CServed::XDispatch::Release() { return m_pOuter->ExternalRelease(); }
HRESULT CServed::XDispatch::QueryInterface(REFIID riid, void** out) {
  return m_pOuter->ExternalQueryInterface(&riid, out);
}

lumatap::afx::InprocFactory<CServed> factory;
const lumatap::afx::InprocClass classes[] = {{&kClass, &factory}};

}  // namespace

LUMATAP_INPROC_SERVER(classes)

extern "C" __attribute__((visibility("default"))) int lumatap_test_server_live() { return live; }
