#include "BrowserOccManager.h"

#include <new>

#include "BrowserControlSite.h"

CBrowserOccManager::~CBrowserOccManager() = default;

COleControlSite* CBrowserOccManager::CreateSite(COleControlContainer* pCtrlCont) {
  return new (std::nothrow) CBrowserControlSite(pCtrlCont);
}
