// The component runtime: per-thread initialisation, the task allocator, and
// class lookup by class id (built-in classes of the layer first, then
// HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32, later LocalServer32).
#pragma once
#include "com/guid.h"
#include "com/unknown.h"

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2

// Per-thread counts. With LUMATAP_TEST_COM_INIT_FAIL=1 in the environment,
// CoInitialize, CoInitializeEx and OleInitialize fail with E_FAIL.
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD co_init);
void CoUninitialize();
HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();

LPVOID CoTaskMemAlloc(SIZE_T size);
LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T size);
void CoTaskMemFree(LPVOID block);

struct COSERVERINFO;
HRESULT CoGetClassObject(REFCLSID clsid, DWORD cls_context, COSERVERINFO* server, REFIID riid,
                         LPVOID* object);
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD cls_context, REFIID riid, LPVOID* object);

// Signatures of an in-process server's exports.
using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID, REFIID, LPVOID*);
using LPFNCANUNLOADNOW = HRESULT (*)();

namespace lumatap::com {

// A class that lives inside the layer (shell link, browser control …), by its
// class object, which must live as long as it is registered. Registering the
// same class id again replaces it; nullptr removes it.
void register_builtin_class(REFCLSID clsid, IClassFactory* factory);

// The class object of a built-in class, for the life of the process: its
// references count nothing, and make creates each object as riid.
class BuiltinClassFactory final : public IClassFactory {
 public:
  using MakeFn = HRESULT (*)(REFIID riid, void** object);
  explicit BuiltinClassFactory(MakeFn make) : make_(make) {}

  HRESULT QueryInterface(REFIID riid, void** out) override;
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** out) override;
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  MakeFn make_;
};

// Activation of classes registered with LocalServer32. Until the cross-process
// part installs one, such classes are REGDB_E_CLASSNOTREG.
using LocalServerFn = HRESULT (*)(REFCLSID clsid, REFIID riid, void** object);
void set_local_server_activator(LocalServerFn activate);

// Whether the calling thread has initialised the runtime.
bool thread_initialized();

}  // namespace lumatap::com
