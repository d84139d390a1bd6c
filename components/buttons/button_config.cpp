#include "button_config.h"

#include "afx/exceptions.h"
#include "buttons.h"
#include "settings.h"

namespace lumatap::buttons {
namespace {
BSTR text(const std::string& s) { return CString(s.c_str()).AllocSysString(); }

// The caller (a page's script) gets an exception: the old setting stays in force.
[[noreturn]] void not_saved() { AfxThrowOleDispatchException(0, "The setting could not be saved."); }
}  // namespace

BEGIN_DISPATCH_MAP(CButtonConfig, CCmdTarget)
DISP_PROPERTY_EX(CButtonConfig, "ButtonID", GetButtonID, SetButtonID, VT_BSTR)
DISP_PROPERTY_EX(CButtonConfig, "Title", GetTitle, SetTitle, VT_BSTR)
DISP_PROPERTY_EX(CButtonConfig, "Path", GetPath, SetPath, VT_BSTR)
DISP_PROPERTY_EX(CButtonConfig, "AppProgrammable", GetAppProgrammable, SetNotSupported, VT_BOOL)
DISP_PROPERTY_EX(CButtonConfig, "InternetProgrammable", GetInternetProgrammable, SetNotSupported, VT_BOOL)
DISP_PROPERTY_EX(CButtonConfig, "Restorable", GetRestorable, SetNotSupported, VT_BOOL)
DISP_PROPERTY_EX(CButtonConfig, "LaunchThroughVorp", GetLaunchThroughVorp, SetNotSupported, VT_BOOL)
DISP_PROPERTY_EX(CButtonConfig, "InternetProgrammingPath", GetInternetProgrammingPath, SetNotSupported,
                 VT_BSTR)
DISP_PROPERTY_EX(CButtonConfig, "InternetProgrammingCommandLine", GetInternetProgrammingCommandLine,
                 SetNotSupported, VT_BSTR)
DISP_PROPERTY_EX(CButtonConfig, "AppProgrammingPath", GetAppProgrammingPath, SetNotSupported, VT_BSTR)
DISP_PROPERTY_EX(CButtonConfig, "AppProgrammingCommandLine", GetAppProgrammingCommandLine, SetNotSupported,
                 VT_BSTR)
DISP_PROPERTY_EX(CButtonConfig, "ProgrammingPath", GetProgrammingPath, SetNotSupported, VT_BSTR)
DISP_PROPERTY_EX(CButtonConfig, "ProgrammingCommandLine", GetProgrammingCommandLine, SetNotSupported, VT_BSTR)
DISP_FUNCTION(CButtonConfig, "RemoveSetting", RemoveSetting, VT_EMPTY, VTS_NONE)
END_DISPATCH_MAP()

BSTR CButtonConfig::GetButtonID() { return text(id_ ? std::to_string(id_) : std::string()); }

void CButtonConfig::SetButtonID(LPCTSTR id) {
  id_ = parse_button_id(id ? id : "").value_or(0);
  pending_title_.reset();
}

BSTR CButtonConfig::GetTitle() {
  if (pending_title_) return text(*pending_title_);
  return text(id_ ? effective_setting(id_).title : std::string());
}

void CButtonConfig::SetTitle(LPCTSTR title) {
  if (id_) pending_title_ = title ? title : "";
}

BSTR CButtonConfig::GetPath() { return text(id_ ? effective_setting(id_).path : std::string()); }

void CButtonConfig::SetPath(LPCTSTR path) {
  if (!id_) return;
  ButtonSetting s;
  s.title = pending_title_ ? *pending_title_ : effective_setting(id_).title;
  s.path = path ? path : "";
  // Either way the title waits no more: it is stored, or the old one stays.
  pending_title_.reset();
  if (!store_user_setting(id_, s)) not_saved();
}

BOOL CButtonConfig::GetAppProgrammable() { return id_ && capabilities(id_).app_programmable; }
BOOL CButtonConfig::GetInternetProgrammable() { return id_ && capabilities(id_).internet_programmable; }
BOOL CButtonConfig::GetRestorable() { return id_ && restorable(id_); }
BOOL CButtonConfig::GetLaunchThroughVorp() { return id_ && capabilities(id_).launch_through_vorp; }
BSTR CButtonConfig::GetInternetProgrammingPath() {
  return text(id_ ? capabilities(id_).internet_programming_path : std::string());
}
BSTR CButtonConfig::GetInternetProgrammingCommandLine() {
  return text(id_ ? capabilities(id_).internet_programming_command_line : std::string());
}
BSTR CButtonConfig::GetAppProgrammingPath() {
  return text(id_ ? capabilities(id_).app_programming_path : std::string());
}
BSTR CButtonConfig::GetAppProgrammingCommandLine() {
  return text(id_ ? capabilities(id_).app_programming_command_line : std::string());
}
BSTR CButtonConfig::GetProgrammingPath() {
  return text(id_ ? capabilities(id_).programming_path : std::string());
}
BSTR CButtonConfig::GetProgrammingCommandLine() {
  return text(id_ ? capabilities(id_).programming_command_line : std::string());
}

void CButtonConfig::RemoveSetting() {
  if (!id_) return;
  pending_title_.reset();
  if (!remove_user_setting(id_)) not_saved();
}

}  // namespace lumatap::buttons
