// Objects the bridge tests hand to pages: an external object of the class
// library (methods and a property by dispatch map) and a hosted class that
// reads its parameters from a property bag and raises events.
#pragma once
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "browser/bridge_host.h"
#include "browser/events.h"

class CTestExternal : public CCmdTarget {
 public:
  CTestExternal() { EnableAutomation(); }
  int pokes = 0;
  LONG count = 0;
  std::vector<std::string> echoes;

 protected:
  BSTR Echo(LPCTSTR text) {
    echoes.push_back(text);
    return CString(text).AllocSysString();
  }
  void Poke() { ++pokes; }
  void Fail() { AfxThrowOleDispatchException(0, "refused"); }
  LONG GetCount() { return count; }
  void SetCount(LONG v) { count = v; }
  DECLARE_DISPATCH_MAP()
};

// {6C1D2A40-5E3B-4C8F-9A71-2B4D8E0F1AFF}
inline constexpr CLSID CLSID_TestCounter = {
    0x6C1D2A40, 0x5E3B, 0x4C8F, {0x9A, 0x71, 0x2B, 0x4D, 0x8E, 0x0F, 0x1A, 0xFF}};

// Label and Value properties (Value starts at the Start parameter), Tick()
// adds one and raises OnTick(Value).
class TestCounter final : public IDispatch, public IPersistPropertyBag, public IBridgeEventSource {
 public:
  static inline int live = 0;
  TestCounter() { ++live; }
  HRESULT QueryInterface(REFIID riid, void** out) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  HRESULT GetTypeInfoCount(UINT* c) override {
    *c = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result, EXCEPINFO*,
                 UINT*) override;
  HRESULT GetClassID(CLSID* c) override {
    *c = CLSID_TestCounter;
    return S_OK;
  }
  HRESULT InitNew() override { return S_OK; }
  HRESULT Load(IPropertyBag* bag, IErrorLog*) override;
  HRESULT Save(IPropertyBag*, BOOL, BOOL) override { return E_NOTIMPL; }
  HRESULT SetEventSink(IBridgeEventSink* sink) override {
    if (sink) sink->AddRef();
    if (sink_) sink_->Release();
    sink_ = sink;
    return S_OK;
  }
  IBridgeEventSink* sink_ = nullptr;
  LONG value_ = 0;
  std::u16string label_;

 private:
  ~TestCounter() {
    --live;
    if (sink_) sink_->Release();
  }
  ULONG refs_ = 1;
};

// Registers TestCounter as a built-in class.
void register_test_counter();
