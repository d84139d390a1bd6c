// The button configuration object: one button's setting and capabilities
// for the pages, read from the settings store on every access.
#pragma once
#include <optional>
#include <string>

#include "afx/afxwin.h"

namespace lumatap::buttons {

class CButtonConfig : public CCmdTarget {
 public:
  CButtonConfig() { EnableAutomation(); }

 protected:
  BSTR GetButtonID();
  void SetButtonID(LPCTSTR id);
  BSTR GetTitle();
  void SetTitle(LPCTSTR title);
  BSTR GetPath();
  void SetPath(LPCTSTR path);
  BOOL GetAppProgrammable();
  BOOL GetInternetProgrammable();
  BOOL GetRestorable();
  BOOL GetLaunchThroughVorp();
  BSTR GetInternetProgrammingPath();
  BSTR GetInternetProgrammingCommandLine();
  BSTR GetAppProgrammingPath();
  BSTR GetAppProgrammingCommandLine();
  BSTR GetProgrammingPath();
  BSTR GetProgrammingCommandLine();
  void RemoveSetting();
  DECLARE_DISPATCH_MAP()

 private:
  int id_ = 0;
  // A written title waits for its path: the two are one change.
  std::optional<std::string> pending_title_;
};

}  // namespace lumatap::buttons
