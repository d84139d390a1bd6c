#include "ExternalUI.h"

#include "Browse.h"
#include "ProgramPicking.h"
#include "Settings.h"
#include "files/files.h"
#include "shell/beep.h"
#include "text/locale.h"
#include "text/text.h"
#include "windows/window.h"

IMPLEMENT_DYNCREATE(CExternalUI, CCmdTarget)

CExternalUI::CExternalUI() { EnableAutomation(); }

CExternalUI::~CExternalUI() = default;

void CExternalUI::OnFinalRelease() { CCmdTarget::OnFinalRelease(); }

BEGIN_MESSAGE_MAP(CExternalUI, CCmdTarget)
END_MESSAGE_MAP()

BEGIN_DISPATCH_MAP(CExternalUI, CCmdTarget)
DISP_FUNCTION(CExternalUI, "close", close, VT_EMPTY, VTS_NONE)
DISP_FUNCTION(CExternalUI, "getModuleFilename", getModuleFilename, VT_BSTR, VTS_NONE)
DISP_FUNCTION(CExternalUI, "getModuleDirectory", getModuleDirectory, VT_BSTR, VTS_NONE)
DISP_FUNCTION(CExternalUI, "getCurrentDirectory", getCurrentDirectory, VT_BSTR, VTS_NONE)
DISP_FUNCTION(CExternalUI, "getMachineType", getMachineType, VT_BSTR, VTS_NONE)
DISP_FUNCTION(CExternalUI, "isUsePortal", isUsePortal, VT_BOOL, VTS_NONE)
DISP_FUNCTION(CExternalUI, "shellExecute", shellExecute, VT_BOOL, VTS_BSTR VTS_BSTR)
DISP_FUNCTION(CExternalUI, "isExecutable", isExecutable, VT_BOOL, VTS_BSTR)
DISP_FUNCTION(CExternalUI, "messageBeep", messageBeep, VT_BOOL, VTS_NONE)
DISP_FUNCTION(CExternalUI, "browse", browse, VT_BSTR, VTS_BSTR)
DISP_FUNCTION(CExternalUI, "getFilename", getFilename, VT_BSTR, VTS_BSTR)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(CExternalUI, CCmdTarget)
INTERFACE_PART(CExternalUI, IID_IExternalUI, Dispatch)
END_INTERFACE_MAP()

void CExternalUI::close() { PostQuitMessage(0); }

BSTR CExternalUI::getModuleFilename() {
  CString path;
  GetModuleFileNameA(AfxGetInstanceHandle(), path.GetBuffer(MAX_PATH), MAX_PATH);
  path.ReleaseBuffer();
  return path.AllocSysString();
}

BSTR CExternalUI::getModuleDirectory() {
  CString path;
  GetModuleFileNameA(AfxGetInstanceHandle(), path.GetBuffer(MAX_PATH), MAX_PATH);
  path.ReleaseBuffer();
  // The last backslash that is not the trail byte of a double-byte character.
  const UINT cp = GetACP();
  int last = -1;
  for (int i = 0; i < path.GetLength(); ++i) {
    if (IsDBCSLeadByteEx(cp, static_cast<BYTE>(path[i]))) {
      ++i;
      continue;
    }
    if (path[i] == '\\') last = i;
  }
  return path.Left(last + 1).AllocSysString();
}

BSTR CExternalUI::getCurrentDirectory() {
  CString dir;
  DWORD length = GetCurrentDirectoryA(MAX_PATH, dir.GetBuffer(MAX_PATH));
  dir.ReleaseBuffer(length <= MAX_PATH ? -1 : 0);
  return dir.AllocSysString();
}

BSTR CExternalUI::getMachineType() { return ReadMachineType().AllocSysString(); }

BOOL CExternalUI::isUsePortal() { return ReadUsePortal(); }

BOOL CExternalUI::shellExecute(LPCTSTR file, LPCTSTR parameters) {
  return ShellExecuteFile(file, parameters);
}

BOOL CExternalUI::isExecutable(LPCTSTR path) { return IsExecutableText(path); }

BOOL CExternalUI::messageBeep() { return MessageBeep(MB_ICONWARNING); }

BSTR CExternalUI::browse(LPCTSTR kind) { return BrowseForFile(kind).AllocSysString(); }

BSTR CExternalUI::getFilename(LPCTSTR path) { return GetFilenamePart(path).AllocSysString(); }
