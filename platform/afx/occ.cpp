#include "afx/occ.h"

#include <map>

#include "afx/afx_ole.h"

IMPLEMENT_DYNAMIC(COleControlSite, CCmdTarget)
IMPLEMENT_DYNAMIC(COleControlContainer, CCmdTarget)

namespace {

lumatap::afx::WindowObjectLookup window_lookup = nullptr;

struct Containment {
  std::map<HWND, COleControlContainer*> containers;
  std::map<HWND, COleControlSite*> sites;
};
Containment& containment() {
  static Containment c;
  return c;
}

}  // namespace

COleControlSite::COleControlSite(COleControlContainer* container) : m_pCtrlCont(container) {}

COleControlSite::~COleControlSite() {
  if (m_pObject) m_pObject->Release();
}

LPDISPATCH COleControlSite::GetControlDispatch() {
  LPDISPATCH d = nullptr;
  if (!m_pObject || FAILED(m_pObject->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))))
    return nullptr;
  return d;
}

BOOL COleControlSite::FireControlEvent(DISPID dispid, DISPPARAMS* params) {
  CCmdTarget* target = m_pCtrlCont ? m_pCtrlCont->GetEventTarget() : nullptr;
  return target ? target->OnEvent(m_nID, dispid, params) : FALSE;
}

BEGIN_INTERFACE_MAP(COleControlSite, CCmdTarget)
END_INTERFACE_MAP()

COleControlContainer::COleControlContainer(HWND wnd) : m_hWnd(wnd) {}

CCmdTarget* COleControlContainer::GetEventTarget() const { return lumatap::afx::window_object(m_hWnd); }

COleControlSite* COccManager::CreateSite(COleControlContainer* container) {
  return new COleControlSite(container);
}

namespace lumatap::afx {

void set_window_object_lookup(WindowObjectLookup lookup) { window_lookup = lookup; }
CCmdTarget* window_object(HWND hwnd) { return window_lookup && hwnd ? window_lookup(hwnd) : nullptr; }

COleControlContainer* control_container_of(HWND parent) {
  auto& c = containment();
  auto it = c.containers.find(parent);
  if (it != c.containers.end()) return it->second;
  auto* container = new COleControlContainer(parent);
  c.containers[parent] = container;
  return container;
}

COleControlSite* create_control_site(HWND parent, HWND control, UINT id, LPUNKNOWN object) {
  static COccManager default_manager;
  COccManager* manager = occ_manager() ? occ_manager() : &default_manager;
  COleControlContainer* container = control_container_of(parent);
  COleControlSite* site = manager->CreateSite(container);
  if (!site) return nullptr;
  site->m_hWnd = control;
  site->m_nID = id;
  if (object) {
    object->AddRef();
    site->m_pObject = object;
  }
  containment().sites[control] = site;
  return site;
}

COleControlSite* control_site_of(HWND control) {
  auto& c = containment();
  auto it = c.sites.find(control);
  return it == c.sites.end() ? nullptr : it->second;
}

void destroy_control_site(HWND control) {
  auto& c = containment();
  auto it = c.sites.find(control);
  if (it == c.sites.end()) return;
  COleControlSite* site = it->second;
  c.sites.erase(it);
  COleControlContainer* container = site->m_pCtrlCont;
  delete site;
  bool used = false;
  for (auto& [hwnd, s] : c.sites) used = used || s->m_pCtrlCont == container;
  if (!used && container) {
    c.containers.erase(container->m_hWnd);
    delete container;
  }
}

}  // namespace lumatap::afx
