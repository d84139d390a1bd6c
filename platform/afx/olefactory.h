// COleObjectFactory: the class factory of a creatable automation class. Every
// factory of the module is in one list (under the library's global lock), which
// registering all as running and writing all registry entries walk.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "afx/afxstr.h"
#include "afx/cmdtarget.h"

class COleObjectFactory : public CCmdTarget {
  DECLARE_DYNAMIC(COleObjectFactory)

 public:
  // bMultiInstance: every client gets its own copy of the program (registered
  // for single use). Made during static initialisation.
  COleObjectFactory(REFCLSID clsid, CRuntimeClass* pRuntimeClass, BOOL bMultiInstance, LPCTSTR lpszProgID);
  // Revokes a running registration and leaves the module's list.
  ~COleObjectFactory() override;

  BOOL IsRegistered() const { return m_dwRegister != 0; }
  REFCLSID GetClassID() const { return m_clsid; }

  // Registers this factory as running; TRUE when it is (or already was).
  virtual BOOL Register();
  void Revoke();
  // The six class entries under HKEY_CLASSES_ROOT; FALSE at the first entry
  // that cannot be written (nothing after it is tried).
  virtual BOOL UpdateRegistry(BOOL bRegister = TRUE);

  static BOOL RegisterAll();
  static void RevokeAll();
  static BOOL UpdateRegistryAll(BOOL bRegister = TRUE);

  // A new object of the runtime class, with the creator's reference.
  virtual CCmdTarget* OnCreateObject();

  // The factory is a static object: its last reference never deletes it.
  void OnFinalRelease() override {}

  CLSID m_clsid;
  CRuntimeClass* m_pRuntimeClass;
  BOOL m_bMultiInstance;
  LPCTSTR m_lpszProgID;
  DWORD m_dwRegister = 0;

  BEGIN_INTERFACE_PART(ClassFactory, IClassFactory)
  STDMETHOD(CreateInstance)(LPUNKNOWN outer, REFIID riid, LPVOID* object) override;
  STDMETHOD(LockServer)(BOOL lock) override;
  END_INTERFACE_PART(ClassFactory)

  DECLARE_INTERFACE_MAP()
};

// In the class: the factory and the class id.
#define DECLARE_OLECREATE(class_name) \
 public:                              \
  static COleObjectFactory factory;   \
  static const GUID guid;

// A factory for many instances: every client's creation starts its own copy
// of the program.
#define IMPLEMENT_OLECREATE(class_name, external_name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  const GUID class_name::guid = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}};                    \
  COleObjectFactory class_name::factory(class_name::guid, RUNTIME_CLASS(class_name), TRUE, external_name);

namespace lumatap::afx {

// One class entry of the registry, as UpdateRegistry writes it.
struct ClassRegistryEntry {
  std::string key;  // below HKEY_CLASSES_ROOT
  std::string value;
  bool only_when_absent;  // keep a default value that is already there
};

// The entries in the order they are written. LocalServer32 holds the server's
// path quoted when it has a blank, so a reader splits it without probing for
// files (the short form, which has none, is not made on this platform).
std::vector<ClassRegistryEntry> class_registry_entries(const std::string& progid, REFCLSID clsid,
                                                       const std::string& server_path);
// Writes them through write(key, value) (reading has(key) for the entries kept
// when present); stops at the first write that fails.
bool write_class_registry_entries(const std::vector<ClassRegistryEntry>& entries,
                                  const std::function<bool(const std::string&)>& has_value,
                                  const std::function<bool(const std::string&, const std::string&)>& write);

}  // namespace lumatap::afx
