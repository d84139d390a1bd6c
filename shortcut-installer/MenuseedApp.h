// Menuseed: puts the administration program's shortcut into the user's
// Programs menu from its start-up routine, and ends.
#pragma once
#include "afx/winapp.h"

class CMenuseedApp : public CWinApp {
 public:
  CMenuseedApp() = default;
  ~CMenuseedApp() override;

  BOOL InitInstance() override;

 protected:
  DECLARE_MESSAGE_MAP()
};
