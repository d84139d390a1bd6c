#include "afx/cmdtarget.h"

#include <atomic>

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

CCmdTarget::CCmdTarget() : m_dwRef(1) {}

CCmdTarget::~CCmdTarget() = default;

DWORD CCmdTarget::InternalAddRef() {
  return static_cast<DWORD>(std::atomic_ref<LONG>(m_dwRef).fetch_add(1) + 1);
}

DWORD CCmdTarget::InternalRelease() {
  LONG count = std::atomic_ref<LONG>(m_dwRef).fetch_sub(1) - 1;
  if (count == 0) OnFinalRelease();  // may delete this: touch nothing after
  return static_cast<DWORD>(count);
}

void CCmdTarget::OnFinalRelease() { delete this; }

DWORD CCmdTarget::ExternalAddRef() { return InternalAddRef(); }
DWORD CCmdTarget::ExternalRelease() { return InternalRelease(); }
HRESULT CCmdTarget::ExternalQueryInterface(const void* iid, LPVOID* ppvObj) {
  return InternalQueryInterface(iid, ppvObj);
}

HRESULT CCmdTarget::InternalQueryInterface(const void* iid, LPVOID* ppvObj) {
  if (!ppvObj) return E_POINTER;
  *ppvObj = nullptr;
  if (!iid) return E_INVALIDARG;
  LPUNKNOWN unk = GetInterface(iid);
  if (!unk) return E_NOINTERFACE;
  // Through the interface itself, so a nested part's forwarding is what counts.
  unk->AddRef();
  *ppvObj = unk;
  return S_OK;
}

LPUNKNOWN CCmdTarget::GetControllingUnknown() {
  // The first interface of the most derived map that has one, so every
  // interface of the object answers IUnknown with the same pointer.
  for (const AFX_INTERFACEMAP* map = GetInterfaceMap(); map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    if (map->pEntry && map->pEntry[0].piid) return map->pEntry[0].pfnGetInterface(this);
  if (m_bAutomation) return &m_xDispatch;
  return &m_xInnerUnknown;
}

LPUNKNOWN CCmdTarget::GetInterface(const void* iid) {
  const IID& id = *static_cast<const IID*>(iid);
  if (id == IID_IUnknown) return GetControllingUnknown();
  for (const AFX_INTERFACEMAP* map = GetInterfaceMap(); map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_INTERFACEMAP_ENTRY* e = map->pEntry; e && e->piid; ++e)
      if (*e->piid == id) return e->pfnGetInterface(this);
  }
  if (id == IID_IDispatch && m_bAutomation) return &m_xDispatch;
  return nullptr;
}

void CCmdTarget::EnableAutomation() { m_bAutomation = TRUE; }

LPDISPATCH CCmdTarget::GetIDispatch(BOOL bAddRef) {
  if (!m_bAutomation) return nullptr;
  if (bAddRef) m_xDispatch.AddRef();
  return &m_xDispatch;
}

CCmdTarget* CCmdTarget::FromIDispatch(LPDISPATCH lpDispatch) {
  auto* impl = dynamic_cast<COleDispatchImpl*>(lpDispatch);
  return impl ? impl->m_pOuter : nullptr;
}

HRESULT CCmdTarget::XInnerUnknown::QueryInterface(REFIID riid, void** object) {
  return m_pOuter->InternalQueryInterface(&riid, object);
}
ULONG CCmdTarget::XInnerUnknown::AddRef() { return m_pOuter->InternalAddRef(); }
ULONG CCmdTarget::XInnerUnknown::Release() { return m_pOuter->InternalRelease(); }

// ---------------------------------------------------------------------------
// The base class's tables: empty, ending every chain.

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_DISPMAP* CCmdTarget::GetThisDispatchMap() {
  static const AFX_DISPMAP_ENTRY entries[] = {{nullptr, 0, nullptr, VT_EMPTY, nullptr, nullptr}};
  static const AFX_DISPMAP map = {nullptr, &entries[0]};
  return &map;
}
const AFX_DISPMAP* CCmdTarget::GetDispatchMap() const { return GetThisDispatchMap(); }

const AFX_INTERFACEMAP* CCmdTarget::GetThisInterfaceMap() {
  static const AFX_INTERFACEMAP_ENTRY entries[] = {{nullptr, nullptr}};
  static const AFX_INTERFACEMAP map = {nullptr, &entries[0]};
  return &map;
}
const AFX_INTERFACEMAP* CCmdTarget::GetInterfaceMap() const { return GetThisInterfaceMap(); }

const AFX_EVENTSINKMAP* CCmdTarget::GetThisEventSinkMap() {
  static const AFX_EVENTSINKMAP_ENTRY entries[] = {{{nullptr, 0, nullptr, VT_EMPTY, nullptr, nullptr}, 0, 0}};
  static const AFX_EVENTSINKMAP map = {nullptr, &entries[0]};
  return &map;
}
const AFX_EVENTSINKMAP* CCmdTarget::GetEventSinkMap() const { return GetThisEventSinkMap(); }

// ---------------------------------------------------------------------------
// Commands

const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP_ENTRY* entry, UINT message, UINT code, UINT id) {
  for (; entry && entry->nSig != AfxSig_end; ++entry)
    if (entry->nMessage == message && entry->nCode == code && id >= entry->nID && id <= entry->nLastID)
      return entry;
  return nullptr;
}

namespace lumatap::afx {

const AFX_MSGMAP_ENTRY* find_message_entry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id) {
  for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    if (const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(map->lpEntries, message, code, id)) return e;
  return nullptr;
}

}  // namespace lumatap::afx

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void*, AFX_CMDHANDLERINFO* pHandlerInfo) {
  const AFX_MSGMAP_ENTRY* e = lumatap::afx::find_message_entry(GetMessageMap(), lumatap::afx::kWmCommand,
                                                               static_cast<UINT>(nCode), nID);
  if (!e) return FALSE;
  if (e->nSig != AfxSig_vv && e->nSig != AfxSig_vw && e->nSig != AfxSig_bv) return FALSE;
  if (pHandlerInfo) {
    pHandlerInfo->pTarget = this;
    pHandlerInfo->pmf = e->pfn;
    return TRUE;
  }
  switch (e->nSig) {
    case AfxSig_vv:
      (this->*e->pfn)();
      return TRUE;
    case AfxSig_vw:
      (this->*lumatap::afx::from_pmsg<void(UINT)>(e->pfn))(nID);
      return TRUE;
    default:
      return (this->*lumatap::afx::from_pmsg<BOOL()>(e->pfn))();
  }
}
