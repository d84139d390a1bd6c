// Control containment: the container a window keeps for the controls it
// hosts, the site each such control lives in, and the replaceable manager
// that makes the sites (AfxEnableControlContainer).
#pragma once
#include "afx/cmdtarget.h"
#include "base/types.h"

class COleControlContainer;

// The site of one hosted control. Controls ask it for host interfaces
// (IDocHostUIHandler …) through ExternalQueryInterface; derived sites add
// them with their own interface map.
class COleControlSite : public CCmdTarget {
  DECLARE_DYNAMIC(COleControlSite)

 public:
  explicit COleControlSite(COleControlContainer* container);
  ~COleControlSite() override;

  COleControlContainer* m_pCtrlCont;
  HWND m_hWnd = nullptr;          // the control's window
  UINT m_nID = 0;                 // its control id
  LPUNKNOWN m_pObject = nullptr;  // the control object, one reference while the site holds it

  // The control object's IDispatch with a reference, or null.
  LPDISPATCH GetControlDispatch();
  // Hands a control event to the container window's event sink map.
  // FALSE when the window has no handler for it.
  BOOL FireControlEvent(DISPID dispid, DISPPARAMS* params);

  DECLARE_INTERFACE_MAP()
};

// The controls one window hosts.
class COleControlContainer : public CCmdTarget {
  DECLARE_DYNAMIC(COleControlContainer)

 public:
  explicit COleControlContainer(HWND wnd);
  HWND m_hWnd;
  // The window's command target (its event sink map), or null when the
  // window has no class-library object.
  CCmdTarget* GetEventTarget() const;
};

class COccManager {
 public:
  virtual ~COccManager() = default;
  // A new site for a control in container; null refuses the control.
  virtual COleControlSite* CreateSite(COleControlContainer* container);
};

namespace lumatap::afx {

// How the container finds the class-library object of a window (CWnd's
// permanent map). Until a lookup is set, controls raise events to nobody.
using WindowObjectLookup = CCmdTarget* (*)(HWND hwnd);
void set_window_object_lookup(WindowObjectLookup lookup);
CCmdTarget* window_object(HWND hwnd);

// The container of a window, made on first use and kept until the window's
// last site goes.
COleControlContainer* control_container_of(HWND parent);
// A site for the control window of a custom control from the manager given to
// AfxEnableControlContainer (or the default manager). The site holds a
// reference to object. Null when the manager refuses.
COleControlSite* create_control_site(HWND parent, HWND control, UINT id, LPUNKNOWN object);
COleControlSite* control_site_of(HWND control);
// Releases the site's object and deletes the site (the control window is going).
void destroy_control_site(HWND control);

}  // namespace lumatap::afx
