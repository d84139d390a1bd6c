// The application object: CWinThread and CWinApp, the command line with the
// runtime's launch switches, and the program entry that runs InitInstance.
#pragma once
#include <string>
#include <vector>

#include "afx/afx_ole.h"
#include "afx/afxstr.h"
#include "afx/cmdtarget.h"

class CWnd;  // window layer

class CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)

 public:
  CWinThread();
  ~CWinThread() override;

  virtual BOOL InitInstance();
  // The message loop (installed by the window layer), then ExitInstance.
  virtual int Run();
  virtual int ExitInstance();

  CWnd* m_pMainWnd = nullptr;
  CWnd* m_pActiveWnd = nullptr;
  BOOL m_bAutoDelete = FALSE;
};

class CCommandLineInfo : public CObject {
 public:
  enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 };

  CCommandLineInfo() = default;
  ~CCommandLineInfo() override = default;
  // One parameter of what remains after the launch switches: flag is TRUE
  // when it started with '/' or '-' (given without it).
  virtual void ParseParam(LPCTSTR param, BOOL flag, BOOL last);

  BOOL m_bShowSplash = TRUE;
  BOOL m_bRunEmbedded = FALSE;
  BOOL m_bRunAutomated = FALSE;
  int m_nShellCommand = FileNew;
  CString m_strFileName;
};

class CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)

 public:
  // nullptr: the executable's base name without extension (set at start).
  explicit CWinApp(LPCTSTR app_name = nullptr);
  ~CWinApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;
  virtual BOOL InitApplication();

  // The runtime's launch switches: "Embedding" / "Automation" written right
  // after a '/' or '-' anywhere in m_lpCmdLine, letters compared with case
  // (what follows the last letter is not looked at). A switch found is removed
  // from m_lpCmdLine and the program is marked as running for a client.
  BOOL RunEmbedded();
  BOOL RunAutomated();
  void ParseCommandLine(CCommandLineInfo& info);

  // Three-dimensional control drawing is what the window layer always does.
  BOOL Enable3dControls() { return TRUE; }
  BOOL Enable3dControlsStatic() { return TRUE; }

  void OnHelp();  // ID_HELP: there is no help file

  LPCTSTR m_pszAppName = nullptr;
  LPCTSTR m_pszExeName = nullptr;
  LPCTSTR m_pszHelpFilePath = nullptr;
  LPCTSTR m_pszProfileName = nullptr;
  LPCTSTR m_pszRegistryKey = nullptr;
  HINSTANCE m_hInstance = nullptr;
  HINSTANCE m_hPrevInstance = nullptr;
  LPTSTR m_lpCmdLine = nullptr;
  int m_nCmdShow = 10;  // SW_SHOWDEFAULT

  // The command line after the program name, in the platform's quoting.
  void SetCommandLine(const std::string& command_line);
  // Fills m_hInstance (the program module), m_pszExeName, and m_pszAppName when
  // the constructor had none. The program entry calls it before InitInstance.
  void SetCurrentHandles();

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  std::string app_name_;
  std::string exe_name_;
  std::vector<char> cmd_line_;
};

CWinApp* AfxGetApp();
CWinThread* AfxGetThread();
CWnd* AfxGetMainWnd();
LPCTSTR AfxGetAppName();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();

// A message box of a string resource / of a text, captioned with the
// application's name. Defined by the window layer.
int AfxMessageBox(UINT id_prompt, UINT type = 0 /* MB_OK */, UINT id_help = static_cast<UINT>(-1));
int AfxMessageBox(LPCTSTR text, UINT type = 0 /* MB_OK */, UINT id_help = 0);

// Runs the global application: InitInstance, then Run when it returned TRUE,
// else ExitInstance; returns the exit code. lumatap_afx_main's main() calls it.
int AfxWinMain(int argc, char** argv);

namespace lumatap::afx {

// The program's arguments as main received them.
int argc();
char** argv();
// argv[1..] joined into one command line with the platform's quoting
// (quotes around arguments with blanks, backslashes before quotes doubled).
std::string build_command_line(int argc, char** argv);
// Finds and removes one launch switch by the rule of RunEmbedded.
bool take_switch(std::string& command_line, std::string_view name);

// The window layer's message loop for CWinThread::Run.
using RunHook = int (*)(CWinThread* thread);
void set_run_hook(RunHook hook);

}  // namespace lumatap::afx
