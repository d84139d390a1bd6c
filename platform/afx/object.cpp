#include "afx/object.h"

#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

struct ClassList {
  std::mutex lock;
  std::vector<const CRuntimeClass*> classes;
};
ClassList& class_list() {
  static ClassList* list = new ClassList;
  return *list;
}

}  // namespace

const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr,
                                             nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

BOOL CObject::IsKindOf(const CRuntimeClass* klass) const { return GetRuntimeClass()->IsDerivedFrom(klass); }

CObject* CRuntimeClass::CreateObject() const {
  if (!m_pfnCreateObject) return nullptr;
  try {
    return m_pfnCreateObject();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
    if (c == base) return TRUE;
  return FALSE;
}

const CRuntimeClass* CRuntimeClass::FromName(LPCSTR class_name) {
  if (!class_name) return nullptr;
  if (std::strcmp(class_name, "CObject") == 0) return &CObject::classCObject;
  ClassList& list = class_list();
  std::lock_guard guard(list.lock);
  for (const CRuntimeClass* c : list.classes)
    if (std::strcmp(c->m_lpszClassName, class_name) == 0) return c;
  return nullptr;
}

namespace lumatap::afx {

ClassInit::ClassInit(const CRuntimeClass* klass) {
  ClassList& list = class_list();
  std::lock_guard guard(list.lock);
  list.classes.push_back(klass);
}

}  // namespace lumatap::afx
