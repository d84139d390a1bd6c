// Interface maps with nested implementations, message maps and event sink
// maps, each chained to the base class's table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/afxwin.h"

namespace {

// A site-like object: a nested IPropertyBag whose IUnknown methods forward
// to the object, and no automation.
class CTestSite : public CCmdTarget {
 public:
  CString value = "from the site";
  int destroyed_flag = 0;

  BEGIN_INTERFACE_PART(Bag, IPropertyBag)
  STDMETHOD(Read)(LPCOLESTR name, VARIANT* var, IErrorLog* log) override;
  STDMETHOD(Write)(LPCOLESTR name, VARIANT* var) override;
  END_INTERFACE_PART(Bag)

  DECLARE_INTERFACE_MAP()
};

BEGIN_INTERFACE_MAP(CTestSite, CCmdTarget)
INTERFACE_PART(CTestSite, IID_IPropertyBag, Bag)
END_INTERFACE_MAP()

STDMETHODIMP_(ULONG) CTestSite::XBag::AddRef() {
  METHOD_PROLOGUE(CTestSite, Bag)
  return pThis->ExternalAddRef();
}
STDMETHODIMP_(ULONG) CTestSite::XBag::Release() {
  METHOD_PROLOGUE(CTestSite, Bag)
  return pThis->ExternalRelease();
}
STDMETHODIMP CTestSite::XBag::QueryInterface(REFIID iid, LPVOID* ppvObj) {
  METHOD_PROLOGUE(CTestSite, Bag)
  return pThis->ExternalQueryInterface(&iid, ppvObj);
}
STDMETHODIMP CTestSite::XBag::Read(LPCOLESTR, VARIANT* var, IErrorLog*) {
  METHOD_PROLOGUE(CTestSite, Bag)
  var->vt = VT_BSTR;
  var->bstrVal = pThis->value.AllocSysString();
  return S_OK;
}
STDMETHODIMP CTestSite::XBag::Write(LPCOLESTR, VARIANT*) { return E_NOTIMPL; }

class CDerivedSite : public CTestSite {
  DECLARE_INTERFACE_MAP()
};
BEGIN_INTERFACE_MAP(CDerivedSite, CTestSite)
END_INTERFACE_MAP()

TEST(InterfaceMap, NestedPartForwardsToTheObject) {
  CTestSite* site = new CTestSite;
  IPropertyBag* bag = nullptr;
  ASSERT_EQ(site->InternalQueryInterface(IID_IPropertyBag, reinterpret_cast<void**>(&bag)), S_OK);
  EXPECT_EQ(bag, &site->m_xBag);
  EXPECT_EQ(site->m_dwRef, 2);
  EXPECT_EQ(bag->AddRef(), 3u);
  EXPECT_EQ(site->m_dwRef, 3);
  IUnknown* unk1 = nullptr;
  IUnknown* unk2 = nullptr;
  ASSERT_EQ(bag->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk1)), S_OK);
  ASSERT_EQ(site->ExternalQueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk2)), S_OK);
  EXPECT_EQ(unk1, unk2);
  EXPECT_EQ(unk1, site->GetControllingUnknown());
  void* d = reinterpret_cast<void*>(1);
  EXPECT_EQ(bag->QueryInterface(IID_IDispatch, &d), E_NOINTERFACE);  // automation not enabled
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(site->GetIDispatch(TRUE), nullptr);
  VARIANT v;
  VariantInit(&v);
  ASSERT_EQ(bag->Read(u"x", &v, nullptr), S_OK);
  EXPECT_EQ(lumatap::com::bstr_view(v.bstrVal), u"from the site");
  VariantClear(&v);
  unk1->Release();
  unk2->Release();
  bag->Release();
  EXPECT_EQ(bag->Release(), 1u);
  EXPECT_EQ(site->InternalRelease(), 0u);
}

TEST(InterfaceMap, DerivedClassFallsThroughToTheBaseMap) {
  CDerivedSite* site = new CDerivedSite;
  IPropertyBag* bag = nullptr;
  ASSERT_EQ(site->ExternalQueryInterface(IID_IPropertyBag, reinterpret_cast<void**>(&bag)), S_OK);
  EXPECT_EQ(bag, &site->m_xBag);
  IUnknown* unk = nullptr;
  ASSERT_EQ(bag->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk)), S_OK);
  EXPECT_EQ(unk, static_cast<IUnknown*>(bag));
  unk->Release();
  bag->Release();
  site->ExternalRelease();
}

class CPlainTarget : public CCmdTarget {
 public:
  ~CPlainTarget() override { *deleted = true; }
  bool* deleted = nullptr;
};

TEST(InterfaceMap, ObjectWithoutInterfacesStillHasOneIdentity) {
  bool deleted = false;
  CPlainTarget* t = new CPlainTarget;
  t->deleted = &deleted;
  IUnknown* a = nullptr;
  IUnknown* b = nullptr;
  ASSERT_EQ(t->InternalQueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)), S_OK);
  ASSERT_EQ(a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)), S_OK);
  EXPECT_EQ(a, b);
  EXPECT_EQ(t->InternalQueryInterface(IID_IDispatch, reinterpret_cast<void**>(&b)), E_NOINTERFACE);
  EXPECT_EQ(t->InternalQueryInterface(IID_IUnknown, nullptr), E_POINTER);
  a->Release();
  a->Release();
  EXPECT_FALSE(deleted);
  t->InternalRelease();
  EXPECT_TRUE(deleted);
}

class CKeptTarget : public CCmdTarget {
 public:
  int finals = 0;

 protected:
  void OnFinalRelease() override { ++finals; }  // owner keeps the object
};

TEST(InterfaceMap, FinalReleaseMayKeepTheObject) {
  CKeptTarget t;
  t.EnableAutomation();
  IDispatch* d = t.GetIDispatch(TRUE);
  EXPECT_EQ(t.m_dwRef, 2);
  d->Release();
  EXPECT_EQ(t.finals, 0);
  t.InternalRelease();
  EXPECT_EQ(t.finals, 1);
  EXPECT_EQ(t.m_dwRef, 0);
}

// Commands
class CTestCommands : public CCmdTarget {
 public:
  std::vector<std::string> log;
  void OnHelp() { log.push_back("help"); }
  void OnRange(UINT id) { log.push_back("range " + std::to_string(id)); }
  static const AFX_MSGMAP* own_map() { return GetThisMessageMap(); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestCommands, CCmdTarget)
ON_COMMAND(ID_HELP, &CTestCommands::OnHelp)
ON_COMMAND_RANGE(100, 105, &CTestCommands::OnRange)
END_MESSAGE_MAP()

class CMoreCommands : public CTestCommands {
 public:
  void OnSave() { log.push_back("save"); }
  void OnRangeOverride() { log.push_back("derived 103"); }
  static const AFX_MSGMAP* own_map() { return GetThisMessageMap(); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMoreCommands, CTestCommands)
ON_COMMAND(200, &CMoreCommands::OnSave)
ON_COMMAND(103, &CMoreCommands::OnRangeOverride)
END_MESSAGE_MAP()

TEST(MessageMap, CommandsReachTheirHandlersThroughTheChain) {
  CMoreCommands* c = new CMoreCommands;
  struct Case {
    UINT id;
    BOOL handled;
    const char* logged;
  } cases[] = {
      {ID_HELP, TRUE, "help"},    {200, TRUE, "save"},   {100, TRUE, "range 100"}, {105, TRUE, "range 105"},
      {103, TRUE, "derived 103"}, {106, FALSE, nullptr}, {99, FALSE, nullptr},
  };
  for (const Case& k : cases) {
    c->log.clear();
    EXPECT_EQ(c->OnCmdMsg(k.id, CN_COMMAND, nullptr, nullptr), k.handled) << k.id;
    if (k.logged) {
      EXPECT_EQ(c->log, std::vector<std::string>{k.logged}) << k.id;
    } else {
      EXPECT_TRUE(c->log.empty());
    }
  }
  c->log.clear();
  EXPECT_FALSE(c->OnCmdMsg(ID_HELP, 1, nullptr, nullptr));  // another notification code
  AFX_CMDHANDLERINFO info = {nullptr, nullptr};
  EXPECT_TRUE(c->OnCmdMsg(200, CN_COMMAND, nullptr, &info));
  EXPECT_EQ(info.pTarget, c);
  EXPECT_TRUE(c->log.empty()) << "handler info only reports";
  c->InternalRelease();
}

TEST(MessageMap, OneTableOrTheChain) {
  const AFX_MSGMAP* derived = CMoreCommands::own_map();
  EXPECT_EQ(AfxFindMessageEntry(derived->lpEntries, lumatap::afx::kWmCommand, 0, ID_HELP), nullptr);
  const AFX_MSGMAP_ENTRY* e = lumatap::afx::find_message_entry(derived, lumatap::afx::kWmCommand, 0, 104);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->nID, 100u);
  EXPECT_EQ(e->nLastID, 105u);
  EXPECT_EQ(e->nSig, AfxSig_vw);
  EXPECT_EQ(lumatap::afx::find_message_entry(derived, lumatap::afx::kWmCommand, 0, 103)->nSig, AfxSig_vv);
  EXPECT_EQ(lumatap::afx::find_message_entry(CTestCommands::own_map(), 0x000F, 0, 0), nullptr);
}

// Control events
class CTestSink : public CCmdTarget {
 public:
  std::vector<std::string> log;
  IDispatch* last_disp = nullptr;
  VARIANT* last_url = nullptr;

  void OnDocumentComplete(LPDISPATCH disp, VARIANT FAR* url) {
    last_disp = disp;
    last_url = url;
    log.push_back("complete");
  }
  void OnProgress(LONG done, LPCTSTR text) { log.push_back("progress " + std::to_string(done) + " " + text); }
  DECLARE_EVENTSINK_MAP()
};

BEGIN_EVENTSINK_MAP(CTestSink, CCmdTarget)
ON_EVENT(CTestSink, 1000, 259, OnDocumentComplete, VTS_DISPATCH VTS_PVARIANT)
ON_EVENT(CTestSink, 1000, 108, OnProgress, VTS_I4 VTS_BSTR)
END_EVENTSINK_MAP()

class FakeDispatch final : public IDispatch {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = this;
    return S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
};

TEST(EventSinkMap, EventsReachHandlersWithConvertedArguments) {
  CTestSink sink;
  FakeDispatch browser;
  VARIANT url;
  url.vt = VT_BSTR;
  url.bstrVal = SysAllocString(u"res://brisklet.exe/Default.htm");
  VARIANT args[2];  // last-first: URL, then the browser
  args[0].vt = VT_VARIANT | VT_BYREF;
  args[0].pvarVal = &url;
  args[1].vt = VT_DISPATCH;
  args[1].pdispVal = &browser;
  DISPPARAMS params = {args, nullptr, 2, 0};
  HRESULT hr = E_FAIL;
  EXPECT_TRUE(sink.OnEvent(1000, 259, &params, &hr));
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(sink.last_disp, &browser);
  EXPECT_EQ(sink.last_url, &url);

  sink.log.clear();
  EXPECT_FALSE(sink.OnEvent(1001, 259, &params, &hr));  // another control
  EXPECT_FALSE(sink.OnEvent(1000, 260, &params, &hr));  // another event
  DISPPARAMS short_params = {args, nullptr, 1, 0};
  EXPECT_TRUE(sink.OnEvent(1000, 259, &short_params, &hr));
  EXPECT_EQ(hr, DISP_E_PARAMNOTOPTIONAL);
  EXPECT_TRUE(sink.log.empty());

  VARIANT progress[2];
  progress[0].vt = VT_BSTR;
  progress[0].bstrVal = SysAllocString(u"half");
  progress[1].vt = VT_BSTR;  // a number as text converts to VTS_I4
  progress[1].bstrVal = SysAllocString(u"50");
  DISPPARAMS p2 = {progress, nullptr, 2, 0};
  EXPECT_TRUE(sink.OnEvent(1000, 108, &p2, &hr));
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(sink.log, std::vector<std::string>{"progress 50 half"});
  VariantClear(&progress[0]);
  VariantClear(&progress[1]);
  VariantClear(&url);
}

}  // namespace
