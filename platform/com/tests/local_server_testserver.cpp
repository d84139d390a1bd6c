// A local server for the tests: class "LumatapTest.LocalObject", registered
// running when started with -Embedding (or /Automation), otherwise it writes
// its registry entries and ends. It ends when its last object goes, through
// the class library's end-of-last-object rule. $LUMATAP_TEST_SERVER_LOG gets a
// line per event.
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "afx/afx_ole.h"
#include "afx/olefactory.h"

namespace {

GMainLoop* loop = nullptr;

void log_line(const std::string& text) {
  const char* path = std::getenv("LUMATAP_TEST_SERVER_LOG");
  if (!path || !*path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%ld %s\n", static_cast<long>(::getpid()), text.c_str());
    std::fclose(f);
  }
}

void quit_loop() {
  log_line("last-object");
  if (loop) g_main_loop_quit(loop);
}

}  // namespace

class CLocalTestObject : public CCmdTarget {
  DECLARE_DYNCREATE(CLocalTestObject)
  DECLARE_OLECREATE(CLocalTestObject)

 public:
  CLocalTestObject() {
    EnableAutomation();
    AfxOleLockApp();
    log_line("object-created");
  }
  ~CLocalTestObject() override {
    log_line("object-destroyed");
    AfxOleUnlockApp();
  }

  long Pid() { return static_cast<long>(::getpid()); }
  BSTR Echo(LPCTSTR text) {
    std::u16string wide;
    for (const char* p = text; p && *p; ++p) wide.push_back(static_cast<unsigned char>(*p));
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  }

 protected:
  DECLARE_DISPATCH_MAP()
};

IMPLEMENT_DYNCREATE(CLocalTestObject, CCmdTarget)

BEGIN_DISPATCH_MAP(CLocalTestObject, CCmdTarget)
DISP_FUNCTION(CLocalTestObject, "Pid", Pid, VT_I4, VTS_NONE)
DISP_FUNCTION(CLocalTestObject, "Echo", Echo, VT_BSTR, VTS_BSTR)
END_DISPATCH_MAP()

// {6C0A5E21-3B1D-4F0E-9A51-2D7C8E40B6A1}
IMPLEMENT_OLECREATE(CLocalTestObject, "LumatapTest.LocalObject", 0x6c0a5e21, 0x3b1d, 0x4f0e, 0x9a, 0x51, 0x2d,
                    0x7c, 0x8e, 0x40, 0xb6, 0xa1)

int main(int argc, char** argv) {
  bool for_client = false;
  std::string args;
  for (int i = 1; i < argc; ++i) {
    args += std::string(" ") + argv[i];
    if (std::strcmp(argv[i], "-Embedding") == 0 || std::strcmp(argv[i], "/Automation") == 0)
      for_client = true;
  }
  log_line("start" + args);
  if (FAILED(OleInitialize(nullptr))) return 3;
  if (!for_client) {
    BOOL ok = COleObjectFactory::UpdateRegistryAll();
    log_line(ok ? "registry-updated" : "registry-failed");
    return ok ? 0 : 1;
  }
  AfxOleSetUserCtrl(FALSE);
  lumatap::afx::set_release_all_objects_hook(quit_loop);
  loop = g_main_loop_new(nullptr, FALSE);
  if (!COleObjectFactory::RegisterAll()) {
    log_line("register-failed");
    return 2;
  }
  log_line("registered");
  // Never linger when no client ever comes.
  g_timeout_add_seconds(
      60,
      [](gpointer) -> gboolean {
        log_line("timeout");
        g_main_loop_quit(loop);
        return G_SOURCE_REMOVE;
      },
      nullptr);
  g_main_loop_run(loop);
  COleObjectFactory::RevokeAll();
  log_line("exit");
  return 0;
}
