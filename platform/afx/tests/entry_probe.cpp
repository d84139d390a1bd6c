// A program of the class library: checks what the entry hands InitInstance,
// and ends through InitInstance's FALSE. A wrong observation aborts, so the
// exit code is 0 only when everything held.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "afx/afxwin.h"

namespace {

bool exit_instance_ran = false;

class CProbeApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    bool ole_ok = AfxOleInit();
    bool expect_ole = !std::getenv("LUMATAP_TEST_COM_INIT_FAIL");
    check(ole_ok == expect_ole, "AfxOleInit");
    check(std::strcmp(m_pszAppName, "lumatap_afx_entry_probe") == 0, "application name");
    if (lumatap::afx::argc() > 1) {
      check(std::strcmp(m_lpCmdLine, "-Embedding file.txt") == 0, "command line");
      CCommandLineInfo info;
      ParseCommandLine(info);
      check(info.m_bRunEmbedded && !AfxOleGetUserCtrl(), "embedded");
      check(info.m_strFileName == "file.txt", "file name");
    }
    return FALSE;
  }
  int ExitInstance() override {
    exit_instance_ran = true;
    return CWinApp::ExitInstance();
  }
  ~CProbeApp() override {
    if (!exit_instance_ran) std::abort();
  }

 private:
  static void check(bool ok, const char* what) {
    if (!ok) {
      std::fprintf(stderr, "failed: %s\n", what);
      std::abort();
    }
  }
};

CProbeApp theApp;

}  // namespace
