// CCmdTarget: the class library's base of everything that receives commands,
// automation calls, control events and interface requests, each wired
// through a static table of the class (message, dispatch, event sink and
// interface maps) that chains to its base class's table.
#pragma once
#include <cstring>

#include "afx/dispthunk.h"
#include "afx/exceptions.h"
#include "afx/object.h"
#include "com/com.h"

class CCmdTarget;
using AFX_PMSG = void (CCmdTarget::*)();

// ---------------------------------------------------------------------------
// Message map

// Handler signatures. The window layer numbers its own from
// AfxSig_window_first up.
enum AfxSig : UINT_PTR {
  AfxSig_end = 0,
  AfxSig_vv,  // void ()
  AfxSig_vw,  // void (UINT): command ranges, given the id
  AfxSig_bv,  // BOOL ()
  AfxSig_window_first = 0x100,
};

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // window message (WM_COMMAND for commands and notifications)
  UINT nCode;     // notification code, 0 for commands
  UINT nID;       // control id, first of a range
  UINT nLastID;   // last control id of the range
  UINT_PTR nSig;  // AfxSig_*
  AFX_PMSG pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
  AFX_PMSG pmf;
};

#define CN_COMMAND 0
#define ID_HELP 0xE146

namespace lumatap::afx {

inline constexpr UINT kWmCommand = 0x0111;

// A member function of any handler signature as the entry's pointer; the
// entry's signature id says how to call it back (from_pmsg).
template <class C, class R, class... A>
AFX_PMSG to_pmsg(R (C::*fn)(A...)) {
  static_assert(std::is_base_of_v<CCmdTarget, C>);
  auto base = static_cast<R (CCmdTarget::*)(A...)>(fn);
  static_assert(sizeof(base) == sizeof(AFX_PMSG));
  AFX_PMSG out;
  std::memcpy(&out, &base, sizeof out);
  return out;
}
template <class Sig>
struct PmsgCast;
template <class R, class... A>
struct PmsgCast<R(A...)> {
  using type = R (CCmdTarget::*)(A...);
  static type cast(AFX_PMSG fn) {
    type out;
    std::memcpy(&out, &fn, sizeof out);
    return out;
  }
};
// (this->*from_pmsg<void(UINT)>(entry->pfn))(id)
template <class Sig>
typename PmsgCast<Sig>::type from_pmsg(AFX_PMSG fn) {
  return PmsgCast<Sig>::cast(fn);
}

// The first entry of the chain (most derived class first) that matches.
const AFX_MSGMAP_ENTRY* find_message_entry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id);

}  // namespace lumatap::afx

// One table's entries only (no base chaining), as the class library offers it.
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP_ENTRY* entry, UINT message, UINT code, UINT id);

#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                    \
    using TheBaseClass = baseClass;                                                 \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                       \
  { 0, 0, 0, 0, AfxSig_end, nullptr }                                                           \
  }                                                                                             \
  ;                                                                                             \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                           \
  }

#define ON_COMMAND(id, memberFxn)                                 \
  {::lumatap::afx::kWmCommand, CN_COMMAND, static_cast<UINT>(id), \
   static_cast<UINT>(id),      AfxSig_vv,  static_cast<AFX_PMSG>(memberFxn)},
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                   \
  {::lumatap::afx::kWmCommand, CN_COMMAND, static_cast<UINT>(id), \
   static_cast<UINT>(idLast),  AfxSig_vw,  ::lumatap::afx::to_pmsg(memberFxn)},

// ---------------------------------------------------------------------------
// Dispatch map: methods and properties by name; the dispatch id of an entry
// of the most derived class is its 1-based position, an entry of the class
// N levels up has N in the high word (MAKELONG(position, N)).

struct AFX_DISPMAP_ENTRY {
  LPCSTR lpszName;                 // nullptr ends the table
  LONG lDispID;                    // DISPID_UNKNOWN: numbered by position
  LPCSTR lpvtParams;               // VTS_ codes of a method; nullptr for a property
  VARTYPE vt;                      // result of a method, type of a property
  lumatap::afx::DispThunk pfn;     // method, or property getter
  lumatap::afx::DispThunk pfnSet;  // property setter
};

struct AFX_DISPMAP {
  const AFX_DISPMAP* (*pfnGetBaseMap)();
  const AFX_DISPMAP_ENTRY* lpEntries;
};

#define DECLARE_DISPATCH_MAP()                    \
 protected:                                       \
  static const AFX_DISPMAP* GetThisDispatchMap(); \
  const AFX_DISPMAP* GetDispatchMap() const override;

#define BEGIN_DISPATCH_MAP(theClass, baseClass)                                        \
  const AFX_DISPMAP* theClass::GetDispatchMap() const { return GetThisDispatchMap(); } \
  const AFX_DISPMAP* theClass::GetThisDispatchMap() {                                  \
    using TheBaseClass = baseClass;                                                    \
    static const AFX_DISPMAP_ENTRY _dispatchEntries[] = {
#define END_DISPATCH_MAP()                                                                          \
  { nullptr, 0, nullptr, VT_EMPTY, nullptr, nullptr }                                               \
  }                                                                                                 \
  ;                                                                                                 \
  static const AFX_DISPMAP dispatchMap = {&TheBaseClass::GetThisDispatchMap, &_dispatchEntries[0]}; \
  return &dispatchMap;                                                                              \
  }

#define DISP_FUNCTION(theClass, szExternalName, pfnMember, vtRetVal, vtsParams) \
  {szExternalName,                                                              \
   DISPID_UNKNOWN,                                                              \
   vtsParams,                                                                   \
   static_cast<VARTYPE>(vtRetVal),                                              \
   ::lumatap::afx::method_thunk<&theClass::pfnMember>(vtsParams, vtRetVal),     \
   nullptr},
#define DISP_PROPERTY_EX(theClass, szExternalName, pfnGet, pfnSet, vtPropType) \
  {szExternalName,                                                             \
   DISPID_UNKNOWN,                                                             \
   nullptr,                                                                    \
   static_cast<VARTYPE>(vtPropType),                                           \
   ::lumatap::afx::getter_thunk<&theClass::pfnGet>(vtPropType),                \
   ::lumatap::afx::setter_thunk<&theClass::pfnSet>(vtPropType)},

// ---------------------------------------------------------------------------
// Event sink map: events of the controls a window hosts, by control id and
// dispatch id of the event.

struct AFX_EVENTSINKMAP_ENTRY {
  AFX_DISPMAP_ENTRY dispEntry;  // lDispID: the event; lpvtParams: its parameters
  UINT nCtrlIDFirst;
  UINT nCtrlIDLast;
};

struct AFX_EVENTSINKMAP {
  const AFX_EVENTSINKMAP* (*pfnGetBaseMap)();
  const AFX_EVENTSINKMAP_ENTRY* lpEntries;
};

#define DECLARE_EVENTSINK_MAP()                         \
 protected:                                             \
  static const AFX_EVENTSINKMAP* GetThisEventSinkMap(); \
  const AFX_EVENTSINKMAP* GetEventSinkMap() const override;

#define BEGIN_EVENTSINK_MAP(theClass, baseClass)                                              \
  const AFX_EVENTSINKMAP* theClass::GetEventSinkMap() const { return GetThisEventSinkMap(); } \
  const AFX_EVENTSINKMAP* theClass::GetThisEventSinkMap() {                                   \
    using TheBaseClass = baseClass;                                                           \
    static const AFX_EVENTSINKMAP_ENTRY _eventsinkEntries[] = {
#define END_EVENTSINK_MAP()                                                                                 \
  { {nullptr, 0, nullptr, VT_EMPTY, nullptr, nullptr}, 0, 0 }                                               \
  }                                                                                                         \
  ;                                                                                                         \
  static const AFX_EVENTSINKMAP eventsinkMap = {&TheBaseClass::GetThisEventSinkMap, &_eventsinkEntries[0]}; \
  return &eventsinkMap;                                                                                     \
  }

#define ON_EVENT(theClass, id, dispid, pfnHandler, vtsParams)                           \
  {{"", static_cast<LONG>(dispid), vtsParams, VT_EMPTY,                                 \
    ::lumatap::afx::method_thunk<&theClass::pfnHandler>(vtsParams, VT_EMPTY), nullptr}, \
   static_cast<UINT>(id),                                                               \
   static_cast<UINT>(id)},

// ---------------------------------------------------------------------------
// Interface map: which interface of the object answers which interface id.
// Nested implementations (BEGIN_INTERFACE_PART) forward their IUnknown
// methods to the object's External* functions.

struct AFX_INTERFACEMAP_ENTRY {
  const IID* piid;                            // nullptr ends the table
  LPUNKNOWN (*pfnGetInterface)(CCmdTarget*);  // the part inside the object
};

struct AFX_INTERFACEMAP {
  const AFX_INTERFACEMAP* (*pfnGetBaseMap)();
  const AFX_INTERFACEMAP_ENTRY* pEntry;
};

#define DECLARE_INTERFACE_MAP()                         \
 protected:                                             \
  static const AFX_INTERFACEMAP* GetThisInterfaceMap(); \
  const AFX_INTERFACEMAP* GetInterfaceMap() const override;

#define BEGIN_INTERFACE_MAP(theClass, baseClass)                                              \
  const AFX_INTERFACEMAP* theClass::GetInterfaceMap() const { return GetThisInterfaceMap(); } \
  const AFX_INTERFACEMAP* theClass::GetThisInterfaceMap() {                                   \
    using TheBaseClass = baseClass;                                                           \
    static const AFX_INTERFACEMAP_ENTRY _interfaceEntries[] = {
#define INTERFACE_PART(theClass, iid, localClass) \
  {&(iid), [](CCmdTarget* target) -> LPUNKNOWN { return &static_cast<theClass*>(target)->m_x##localClass; }},
#define END_INTERFACE_MAP()                                                                                 \
  { nullptr, nullptr }                                                                                      \
  }                                                                                                         \
  ;                                                                                                         \
  static const AFX_INTERFACEMAP interfaceMap = {&TheBaseClass::GetThisInterfaceMap, &_interfaceEntries[0]}; \
  return &interfaceMap;                                                                                     \
  }

#define BEGIN_INTERFACE_PART(localClass, baseClass)                \
  class X##localClass : public baseClass {                         \
   public:                                                         \
    explicit X##localClass(CCmdTarget* outer) : m_pOuter(outer) {} \
    X##localClass(const X##localClass&) = delete;                  \
    X##localClass& operator=(const X##localClass&) = delete;       \
    CCmdTarget* m_pOuter;                                          \
    STDMETHOD_(ULONG, AddRef)() override;                          \
    STDMETHOD_(ULONG, Release)() override;                         \
    STDMETHOD(QueryInterface)(REFIID iid, LPVOID* ppvObj) override;
#define END_INTERFACE_PART(localClass) \
  }                                    \
  m_x##localClass{this};               \
  friend class X##localClass;

// Inside a nested part's method: pThis is the object that holds it.
#define METHOD_PROLOGUE(theClass, localClass)         \
  theClass* pThis = static_cast<theClass*>(m_pOuter); \
  static_cast<void>(pThis);
#define METHOD_PROLOGUE_EX(theClass, localClass) METHOD_PROLOGUE(theClass, localClass)
#define METHOD_PROLOGUE_EX_(theClass, localClass) METHOD_PROLOGUE(theClass, localClass)

// ---------------------------------------------------------------------------

// The IDispatch of every automation-enabled CCmdTarget, answered from the
// object's dispatch map.
class COleDispatchImpl : public IDispatch {
 public:
  explicit COleDispatchImpl(CCmdTarget* outer) : m_pOuter(outer) {}
  COleDispatchImpl(const COleDispatchImpl&) = delete;
  COleDispatchImpl& operator=(const COleDispatchImpl&) = delete;

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* arg_err) override;

  CCmdTarget* m_pOuter;
};

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  CCmdTarget();
  ~CCmdTarget() override;

  // Reference counting. The count starts at 1 (the creator's reference);
  // reaching 0 calls OnFinalRelease.
  DWORD InternalAddRef();
  DWORD InternalRelease();
  HRESULT InternalQueryInterface(const void* iid, LPVOID* ppvObj);
  HRESULT InternalQueryInterface(REFIID iid, LPVOID* ppvObj) { return InternalQueryInterface(&iid, ppvObj); }
  // No aggregation: the external functions are the internal ones.
  DWORD ExternalAddRef();
  DWORD ExternalRelease();
  HRESULT ExternalQueryInterface(const void* iid, LPVOID* ppvObj);
  HRESULT ExternalQueryInterface(REFIID iid, LPVOID* ppvObj) { return ExternalQueryInterface(&iid, ppvObj); }

  // The default deletes the object.
  virtual void OnFinalRelease();

  // Automation: the object answers IDispatch from its dispatch map.
  void EnableAutomation();
  BOOL IsAutomationEnabled() const { return m_bAutomation; }
  // nullptr unless automation is enabled.
  LPDISPATCH GetIDispatch(BOOL bAddRef);
  // The object behind an IDispatch this library implements, else nullptr.
  static CCmdTarget* FromIDispatch(LPDISPATCH lpDispatch);
  // The interface the map gives for iid, without a reference; nullptr if none.
  LPUNKNOWN GetInterface(const void* iid);
  LPUNKNOWN GetControllingUnknown();

  // Commands and notifications: calls the message map's handler for the
  // WM_COMMAND entry of (code, id). With handler info, only reports it.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
  // A control's event: calls the event sink map's handler for (control id,
  // event dispatch id) with the event's arguments (last-first, as dispatch
  // passes them). FALSE when no entry matches; *result gets the call's status.
  virtual BOOL OnEvent(UINT idCtrl, DISPID dispid, DISPPARAMS* params, HRESULT* result = nullptr);

  // For read-only or write-only properties in DISP_PROPERTY_EX.
  void GetNotSupported();
  void SetNotSupported();

  LONG m_dwRef;

  // The dispatch implementation for the object's maps (used by COleDispatchImpl
  // and by remoting of calls from other processes).
  HRESULT DispGetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids);
  HRESULT DispInvoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                     UINT* arg_err);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  static const AFX_DISPMAP* GetThisDispatchMap();
  virtual const AFX_DISPMAP* GetDispatchMap() const;
  static const AFX_INTERFACEMAP* GetThisInterfaceMap();
  virtual const AFX_INTERFACEMAP* GetInterfaceMap() const;
  static const AFX_EVENTSINKMAP* GetThisEventSinkMap();
  virtual const AFX_EVENTSINKMAP* GetEventSinkMap() const;

 public:
  // Nested so that INTERFACE_PART(theClass, iid, Dispatch) names it.
  COleDispatchImpl m_xDispatch{this};

 private:
  class XInnerUnknown : public IUnknown {
   public:
    explicit XInnerUnknown(CCmdTarget* outer) : m_pOuter(outer) {}
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    CCmdTarget* m_pOuter;
  } m_xInnerUnknown{this};
  BOOL m_bAutomation = FALSE;
};
