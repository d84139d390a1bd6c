// CExternalUI: the scripting object the pages reach as window.external.
// It keeps no state; every method works from its arguments and the system.
#pragma once
#include "afx/afxwin.h"

// {533193AC-76CD-11D2-8777-000000000000}
inline constexpr IID IID_IExternalUI = {0x533193AC, 0x76CD, 0x11D2, {0x87, 0x77, 0, 0, 0, 0, 0, 0}};

class CExternalUI : public CCmdTarget {
  DECLARE_DYNCREATE(CExternalUI)

 public:
  CExternalUI();
  ~CExternalUI() override;

  void OnFinalRelease() override;

 protected:
  void close();
  BSTR getModuleFilename();
  BSTR getModuleDirectory();
  BSTR getCurrentDirectory();
  BSTR getMachineType();
  BOOL isUsePortal();
  BOOL shellExecute(LPCTSTR file, LPCTSTR parameters);
  BOOL isExecutable(LPCTSTR path);
  BOOL messageBeep();
  BSTR browse(LPCTSTR kind);
  BSTR getFilename(LPCTSTR path);

  DECLARE_MESSAGE_MAP()
  DECLARE_DISPATCH_MAP()
  DECLARE_INTERFACE_MAP()
};
