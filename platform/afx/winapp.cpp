#include "afx/winapp.h"

#include <atomic>
#include <climits>
#include <cstring>

#include "files/files.h"
#include "resources/resources.h"

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace lumatap::afx {
extern std::atomic<bool> ole_initialized;
}

namespace {

CWinApp* the_app = nullptr;
HINSTANCE resource_handle = nullptr;
std::atomic<lumatap::afx::RunHook> run_hook{nullptr};
int saved_argc = 0;
char** saved_argv = nullptr;

// The executable's base name without its extension.
std::string exe_base_name() {
  char path[4096];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string full(path, n < sizeof path ? n : 0);
  size_t slash = full.find_last_of("\\/");
  std::string base = slash == std::string::npos ? full : full.substr(slash + 1);
  size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  return base;
}

}  // namespace

CWinThread::CWinThread() = default;
CWinThread::~CWinThread() = default;
BOOL CWinThread::InitInstance() { return FALSE; }
int CWinThread::ExitInstance() { return 0; }

int CWinThread::Run() {
  if (auto hook = run_hook.load()) return hook(this);
  return ExitInstance();
}

void CCommandLineInfo::ParseParam(LPCTSTR param, BOOL flag, BOOL) {
  if (flag || !param) return;
  if (m_strFileName.IsEmpty()) {
    m_strFileName = param;
    m_nShellCommand = FileOpen;
  }
}

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

// The application object is built during static initialisation, before the
// layer's own globals may be ready: names that need the layer are filled in
// by SetCurrentHandles when the program starts.
CWinApp::CWinApp(LPCTSTR app_name) {
  if (app_name) {
    app_name_ = app_name;
    m_pszAppName = app_name_.c_str();
  }
  SetCommandLine("");
  the_app = this;
}

void CWinApp::SetCurrentHandles() {
  if (!m_hInstance) m_hInstance = GetModuleHandleA(nullptr);
  exe_name_ = exe_base_name();
  m_pszExeName = exe_name_.c_str();
  if (!m_pszAppName) {
    app_name_ = exe_name_;
    m_pszAppName = app_name_.c_str();
  }
}

CWinApp::~CWinApp() {
  if (the_app == this) the_app = nullptr;
}

BOOL CWinApp::InitApplication() { return TRUE; }
BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return CWinThread::ExitInstance(); }
void CWinApp::OnHelp() {}

void CWinApp::SetCommandLine(const std::string& command_line) {
  cmd_line_.assign(command_line.begin(), command_line.end());
  cmd_line_.push_back('\0');
  m_lpCmdLine = cmd_line_.data();
}

BOOL CWinApp::RunEmbedded() {
  std::string line = m_lpCmdLine ? m_lpCmdLine : "";
  if (!lumatap::afx::take_switch(line, "Embedding")) return FALSE;
  SetCommandLine(line);
  AfxOleSetUserCtrl(FALSE);
  return TRUE;
}

BOOL CWinApp::RunAutomated() {
  std::string line = m_lpCmdLine ? m_lpCmdLine : "";
  if (!lumatap::afx::take_switch(line, "Automation")) return FALSE;
  SetCommandLine(line);
  AfxOleSetUserCtrl(FALSE);
  return TRUE;
}

namespace {

// Splits a command line as the platform's runtime does for argv: blanks
// separate, quotes group, 2n backslashes before a quote give n and a
// grouping quote, 2n+1 give n and a literal quote.
std::vector<std::string> split_command_line(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  const size_t n = line.size();
  while (true) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      if (line[i] == '\\') {
        size_t slashes = 0;
        while (i < n && line[i] == '\\') ++slashes, ++i;
        if (i < n && line[i] == '"') {
          arg.append(slashes / 2, '\\');
          if (slashes % 2) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(slashes, '\\');
        }
      } else if (line[i] == '"') {
        if (quoted && i + 1 < n && line[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg += line[i++];
      }
    }
    out.push_back(std::move(arg));
  }
  return out;
}

}  // namespace

void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
  if (RunEmbedded()) {
    info.m_bRunEmbedded = TRUE;
    info.m_nShellCommand = CCommandLineInfo::FileNothing;
  }
  if (RunAutomated()) {
    info.m_bRunAutomated = TRUE;
    info.m_nShellCommand = CCommandLineInfo::FileNothing;
  }
  std::vector<std::string> params = split_command_line(m_lpCmdLine ? m_lpCmdLine : "");
  for (size_t i = 0; i < params.size(); ++i) {
    const std::string& p = params[i];
    BOOL flag = !p.empty() && (p[0] == '-' || p[0] == '/');
    info.ParseParam(flag ? p.c_str() + 1 : p.c_str(), flag, i + 1 == params.size());
  }
}

CWinApp* AfxGetApp() { return the_app; }
CWinThread* AfxGetThread() { return the_app; }
CWnd* AfxGetMainWnd() { return the_app ? the_app->m_pMainWnd : nullptr; }
LPCTSTR AfxGetAppName() { return the_app ? the_app->m_pszAppName : nullptr; }
HINSTANCE AfxGetInstanceHandle() { return the_app ? the_app->m_hInstance : nullptr; }
HINSTANCE AfxGetResourceHandle() { return resource_handle ? resource_handle : AfxGetInstanceHandle(); }

namespace lumatap::afx {

int argc() { return saved_argc; }
char** argv() { return saved_argv; }

bool take_switch(std::string& line, std::string_view name) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '-' && line[i] != '/') continue;
    if (line.compare(i + 1, name.size(), name) == 0) {
      line.erase(i, name.size() + 1);
      return true;
    }
  }
  return false;
}

std::string build_command_line(int argc, char** argv) {
  std::string out;
  for (int a = 1; a < argc; ++a) {
    if (a > 1) out += ' ';
    std::string_view arg = argv[a] ? argv[a] : "";
    bool needs_quotes = arg.empty() || arg.find_first_of(" \t\"") != std::string_view::npos;
    if (!needs_quotes) {
      out += arg;
      continue;
    }
    out += '"';
    size_t slashes = 0;
    for (char c : arg) {
      if (c == '\\') {
        ++slashes;
        continue;
      }
      if (c == '"') {
        out.append(slashes * 2 + 1, '\\');
      } else {
        out.append(slashes, '\\');
      }
      slashes = 0;
      out += c;
    }
    out.append(slashes * 2, '\\');
    out += '"';
  }
  return out;
}

void set_run_hook(RunHook hook) { run_hook = hook; }

}  // namespace lumatap::afx

int AfxWinMain(int argc, char** argv) {
  saved_argc = argc;
  saved_argv = argv;
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  app->SetCurrentHandles();
  app->SetCommandLine(lumatap::afx::build_command_line(argc, argv));
  int code;
  if (!app->InitApplication() || !app->InitInstance())
    code = app->ExitInstance();
  else
    code = app->Run();
  if (lumatap::afx::ole_initialized.exchange(false)) OleUninitialize();
  return code;
}
