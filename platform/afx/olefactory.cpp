#include "afx/olefactory.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "afx/winapp.h"
#include "afx/wnd.h"
#include "com/local_server.h"
#include "files/files.h"
#include "registry/registry.h"
#include "windows/window.h"

namespace {

struct FactoryList {
  std::mutex lock;  // the library's global lock for its factory list
  std::vector<COleObjectFactory*> factories;
};

FactoryList& factory_list() {
  static FactoryList* list = new FactoryList;  // factories leave it during static destruction
  return *list;
}

std::vector<COleObjectFactory*> snapshot() {
  FactoryList& l = factory_list();
  std::lock_guard guard(l.lock);
  return l.factories;
}

// The program ran for a client whose last object has gone: the main window
// goes when it is enabled; with no main window the program is told to quit.
void end_after_last_object() {
  CWinApp* app = AfxGetApp();
  CWnd* main = app ? app->m_pMainWnd : nullptr;
  if (!main) {
    ::PostQuitMessage(0);
    return;
  }
  if (main->m_hWnd && ::IsWindowEnabled(main->m_hWnd)) ::DestroyWindow(main->m_hWnd);
}

[[maybe_unused]] const bool hook_installed =
    (lumatap::afx::set_release_all_objects_hook(end_after_last_object), true);

bool has_default_value(const std::string& key) {
  char buf[1024];
  LONG size = sizeof buf;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), buf, &size) != ERROR_SUCCESS) return false;
  return size > 0 && strnlen(buf, static_cast<std::size_t>(size)) > 0;
}

bool set_default_value(const std::string& key, const std::string& value) {
  return RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(),
                      static_cast<DWORD>(value.size())) == ERROR_SUCCESS;
}

}  // namespace

namespace lumatap::afx {

std::vector<ClassRegistryEntry> class_registry_entries(const std::string& progid, REFCLSID clsid,
                                                       const std::string& server_path) {
  std::string id = lumatap::com::guid_to_string(clsid);
  std::string clsid_key = "CLSID\\" + id;
  bool blank = server_path.find_first_of(" \t") != std::string::npos;
  std::string command = blank ? "\"" + server_path + "\"" : server_path;
  return {
      {progid, progid, true},
      {clsid_key, progid, true},
      {progid + "\\CLSID", id, false},
      {clsid_key + "\\ProgID", progid, false},
      {clsid_key + "\\InprocHandler32", "ole32.dll", false},
      {clsid_key + "\\LocalServer32", command, false},
  };
}

bool write_class_registry_entries(const std::vector<ClassRegistryEntry>& entries,
                                  const std::function<bool(const std::string&)>& has_value,
                                  const std::function<bool(const std::string&, const std::string&)>& write) {
  for (const auto& e : entries) {
    if (e.only_when_absent && has_value(e.key)) continue;
    if (!write(e.key, e.value)) return false;
  }
  return true;
}

}  // namespace lumatap::afx

IMPLEMENT_DYNAMIC(COleObjectFactory, CCmdTarget)

BEGIN_INTERFACE_MAP(COleObjectFactory, CCmdTarget)
INTERFACE_PART(COleObjectFactory, IID_IClassFactory, ClassFactory)
END_INTERFACE_MAP()

COleObjectFactory::COleObjectFactory(REFCLSID clsid, CRuntimeClass* pRuntimeClass, BOOL bMultiInstance,
                                     LPCTSTR lpszProgID)
    : m_clsid(clsid),
      m_pRuntimeClass(pRuntimeClass),
      m_bMultiInstance(bMultiInstance),
      m_lpszProgID(lpszProgID) {
  FactoryList& l = factory_list();
  std::lock_guard guard(l.lock);
  l.factories.push_back(this);
}

COleObjectFactory::~COleObjectFactory() {
  Revoke();
  FactoryList& l = factory_list();
  std::lock_guard guard(l.lock);
  std::erase(l.factories, this);
}

BOOL COleObjectFactory::Register() {
  if (m_dwRegister) return TRUE;
  DWORD cookie = 0;
  HRESULT hr = CoRegisterClassObject(m_clsid, &m_xClassFactory, CLSCTX_LOCAL_SERVER,
                                     m_bMultiInstance ? REGCLS_SINGLEUSE : REGCLS_MULTIPLEUSE, &cookie);
  if (FAILED(hr)) return FALSE;
  m_dwRegister = cookie;
  return TRUE;
}

void COleObjectFactory::Revoke() {
  if (!m_dwRegister) return;
  CoRevokeClassObject(m_dwRegister);
  m_dwRegister = 0;
}

BOOL COleObjectFactory::UpdateRegistry(BOOL bRegister) {
  std::string progid = m_lpszProgID ? m_lpszProgID : "";
  if (progid.empty()) return FALSE;
  if (!bRegister) {
    // Deepest keys first: a key with sub-keys cannot be deleted.
    auto entries = lumatap::afx::class_registry_entries(progid, m_clsid, "");
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
      RegDeleteKeyA(HKEY_CLASSES_ROOT, it->key.c_str());
    return TRUE;
  }
  char module[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, module, sizeof module);
  if (n == 0 || n >= sizeof module) return FALSE;
  char short_path[MAX_PATH];
  n = GetShortPathNameA(module, short_path, sizeof short_path);
  if (n == 0 || n >= sizeof short_path) return FALSE;
  return lumatap::afx::write_class_registry_entries(
             lumatap::afx::class_registry_entries(progid, m_clsid, short_path), has_default_value,
             set_default_value)
             ? TRUE
             : FALSE;
}

BOOL COleObjectFactory::RegisterAll() {
  FactoryList& l = factory_list();
  std::lock_guard guard(l.lock);
  BOOL all = TRUE;
  for (COleObjectFactory* f : l.factories)
    if (!f->Register()) all = FALSE;
  return all;
}

void COleObjectFactory::RevokeAll() {
  FactoryList& l = factory_list();
  std::lock_guard guard(l.lock);
  for (COleObjectFactory* f : l.factories) f->Revoke();
}

BOOL COleObjectFactory::UpdateRegistryAll(BOOL bRegister) {
  for (COleObjectFactory* f : snapshot())
    if (!f->UpdateRegistry(bRegister)) return FALSE;
  return TRUE;
}

CCmdTarget* COleObjectFactory::OnCreateObject() {
  if (!m_pRuntimeClass) return nullptr;
  CObject* object = m_pRuntimeClass->CreateObject();
  if (!object) return nullptr;
  if (!object->IsKindOf(RUNTIME_CLASS(CCmdTarget))) {
    delete object;
    return nullptr;
  }
  return static_cast<CCmdTarget*>(object);
}

ULONG COleObjectFactory::XClassFactory::AddRef() { return m_pOuter->ExternalAddRef(); }
ULONG COleObjectFactory::XClassFactory::Release() { return m_pOuter->ExternalRelease(); }
HRESULT COleObjectFactory::XClassFactory::QueryInterface(REFIID iid, LPVOID* ppvObj) {
  return m_pOuter->ExternalQueryInterface(&iid, ppvObj);
}

HRESULT COleObjectFactory::XClassFactory::CreateInstance(LPUNKNOWN outer, REFIID riid, LPVOID* object) {
  METHOD_PROLOGUE(COleObjectFactory, ClassFactory)
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  CCmdTarget* target = pThis->OnCreateObject();
  if (!target) return E_OUTOFMEMORY;
  HRESULT hr = target->ExternalQueryInterface(&riid, object);
  target->InternalRelease();  // the creator's reference; a failed request ends the object here
  return hr;
}

HRESULT COleObjectFactory::XClassFactory::LockServer(BOOL lock) {
  if (lock)
    AfxOleLockApp();
  else
    AfxOleUnlockApp();
  return S_OK;
}
