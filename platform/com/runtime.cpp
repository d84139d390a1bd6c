#include "com/runtime.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "files/paths.h"
#include "registry/registry.h"

namespace {

struct ThreadState {
  int count = 0;
  DWORD mode = COINIT_APARTMENTTHREADED;
};
thread_local ThreadState thread_state;

bool init_forced_to_fail() {
  const char* v = std::getenv("LUMATAP_TEST_COM_INIT_FAIL");
  return v && std::strcmp(v, "1") == 0;
}

struct Registry {
  std::mutex lock;
  std::map<CLSID, IClassFactory*, lumatap::com::GuidLess> builtin;
  std::map<std::string, void*> libraries;  // Unix path -> dlopen handle
  lumatap::com::LocalServerFn local_server = nullptr;
};
Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: servers may outlive static destruction
  return *r;
}

// Reads the default value of HKCR\CLSID\{clsid}\<sub>; false when absent.
bool class_key_value(REFCLSID clsid, const char* sub, std::string& out) {
  std::string key = "CLSID\\" + lumatap::com::guid_to_string(clsid) + "\\" + sub;
  char buf[1024];
  LONG size = sizeof buf;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), buf, &size) != ERROR_SUCCESS) return false;
  out.assign(buf, strnlen(buf, size > 0 ? static_cast<size_t>(size) : 0));
  return true;
}

// A Unix path as it is; a DOS path through the drive table.
std::string unix_path_of(std::string path) {
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  if (!path.empty() && path[0] == '/') return path;
  return lumatap::dos_to_unix(path).value_or(std::string());
}

HRESULT inproc_class_object(const std::string& dll, REFCLSID clsid, REFIID riid, void** object) {
  std::string path = unix_path_of(dll);
  if (path.empty()) return CO_E_DLLNOTFOUND;
  Registry& r = registry();
  void* handle = nullptr;
  {
    std::lock_guard guard(r.lock);
    auto it = r.libraries.find(path);
    if (it != r.libraries.end()) handle = it->second;
  }
  if (!handle) {
    // Not under the lock: the library's initialisers may call back into the
    // runtime (a class library inside it registers its activator).
    handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return CO_E_DLLNOTFOUND;
    std::lock_guard guard(r.lock);
    auto [it, added] = r.libraries.emplace(path, handle);
    if (!added) {
      ::dlclose(handle);  // another thread loaded it meanwhile; same library
      handle = it->second;
    }
  }
  auto get = reinterpret_cast<LPFNGETCLASSOBJECT>(::dlsym(handle, "DllGetClassObject"));
  if (!get) return CO_E_ERRORINDLL;
  return get(clsid, riid, object);
}

}  // namespace

HRESULT CoInitializeEx(LPVOID, DWORD co_init) {
  if (init_forced_to_fail()) return E_FAIL;
  ThreadState& t = thread_state;
  DWORD mode = co_init & COINIT_APARTMENTTHREADED;
  if (t.count > 0) {
    if (mode != t.mode) return RPC_E_CHANGED_MODE;
    ++t.count;
    return S_FALSE;
  }
  t.mode = mode;
  t.count = 1;
  return S_OK;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  if (thread_state.count > 0) --thread_state.count;
}

HRESULT OleInitialize(LPVOID reserved) {
  HRESULT hr = CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
  // OLE needs the single apartment; a thread in the other mode cannot have it.
  return hr == RPC_E_CHANGED_MODE ? RPC_E_CHANGED_MODE : hr;
}

void OleUninitialize() { CoUninitialize(); }

LPVOID CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }
LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T size) { return std::realloc(block, size ? size : 1); }
void CoTaskMemFree(LPVOID block) { std::free(block); }

HRESULT CoGetClassObject(REFCLSID clsid, DWORD ctx, COSERVERINFO*, REFIID riid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!lumatap::com::thread_initialized()) return CO_E_NOTINITIALIZED;
  Registry& r = registry();
  IClassFactory* builtin = nullptr;
  lumatap::com::LocalServerFn local = nullptr;
  {
    std::lock_guard guard(r.lock);
    auto it = r.builtin.find(clsid);
    if (it != r.builtin.end()) builtin = it->second;
    local = r.local_server;
  }
  if (builtin) return builtin->QueryInterface(riid, object);
  std::string value;
  if ((ctx & CLSCTX_INPROC_SERVER) && class_key_value(clsid, "InprocServer32", value) && !value.empty())
    return inproc_class_object(value, clsid, riid, object);
  if ((ctx & CLSCTX_LOCAL_SERVER) && local && class_key_value(clsid, "LocalServer32", value))
    return local(clsid, riid, object);
  return REGDB_E_CLASSNOTREG;
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD ctx, REFIID riid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, ctx, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  if (!factory) return E_UNEXPECTED;
  hr = factory->CreateInstance(outer, riid, object);
  factory->Release();
  if (FAILED(hr)) *object = nullptr;
  return hr;
}

namespace lumatap::com {

void register_builtin_class(REFCLSID clsid, IClassFactory* factory) {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  if (factory)
    r.builtin[clsid] = factory;
  else
    r.builtin.erase(clsid);
}

HRESULT BuiltinClassFactory::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT BuiltinClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  return make_(riid, out);
}

void set_local_server_activator(LocalServerFn activate) {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  r.local_server = activate;
}

bool thread_initialized() { return thread_state.count > 0; }

}  // namespace lumatap::com
