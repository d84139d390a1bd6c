// CBrowserOccManager: makes every control site of the program a
// CBrowserControlSite. Start-up creates the one instance; it is never freed.
#pragma once
#include "afx/afxwin.h"

class CBrowserOccManager : public COccManager {
 public:
  ~CBrowserOccManager() override;
  // Null when memory runs out; the library then cannot host the control.
  COleControlSite* CreateSite(COleControlContainer* pCtrlCont) override;
};
