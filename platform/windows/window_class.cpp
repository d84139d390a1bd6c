// Window classes: those RegisterClassA makes for top-level windows and the
// control classes platform code registers by name.
#include <strings.h>

#include <mutex>
#include <vector>

#include "base/errors.h"
#include "windows/detail/window_internal.h"

using namespace lumatap::win32::detail;

namespace {

// Keeps one list of window classes behind one mutex and matches names without regard to case.
// Control classes carry a factory and RegisterClassA's classes a procedure, and that difference
// decides what UnregisterClassA may remove. find_class takes the lock itself and must not be
// called with it held, as std::mutex is not recursive.
struct RegisteredClasses {
  std::mutex mutex;
  std::vector<ClassEntry> classes;
};
RegisteredClasses& registered() {
  // Never deleted, so the list still works while other static objects are being destroyed at exit.
  static auto* r = new RegisteredClasses;
  return *r;
}

ATOM next_atom = 0xC000;

}  // namespace

namespace lumatap::win32 {

void register_control_class(const std::string& name, ControlFactory factory) {
  auto& r = registered();
  std::lock_guard lock(r.mutex);
  for (auto& c : r.classes) {
    if (strcasecmp(c.name.c_str(), name.c_str()) == 0) {
      c.factory = std::move(factory);
      // With its procedure cleared the entry counts as a control class, which UnregisterClassA
      // leaves alone.
      c.proc = nullptr;
      return;
    }
  }
  r.classes.push_back(ClassEntry{name, std::move(factory), nullptr, nullptr, nullptr});
}

void unregister_control_class(const std::string& name) {
  auto& r = registered();
  std::lock_guard lock(r.mutex);
  std::erase_if(r.classes,
                [&](const ClassEntry& c) { return strcasecmp(c.name.c_str(), name.c_str()) == 0; });
}

}  // namespace lumatap::win32

namespace lumatap::win32::detail {

const ClassEntry* find_class(const std::string& name) {
  // Has to come before the lock, because register_control_class takes the same mutex.
  register_builtin_classes();
  auto& r = registered();
  std::lock_guard lock(r.mutex);
  for (auto& c : r.classes)
    if (strcasecmp(c.name.c_str(), name.c_str()) == 0) return &c;
  return nullptr;
}

}  // namespace lumatap::win32::detail

ATOM RegisterClassA(const WNDCLASSA* wc) {
  // A name may also be a small number in place of a pointer, which cannot be read as a string.
  if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (find_class(wc->lpszClassName)) {
    SetLastError(1410);  // ERROR_CLASS_ALREADY_EXISTS
    return 0;
  }
  auto& r = registered();
  std::lock_guard lock(r.mutex);
  r.classes.push_back(ClassEntry{wc->lpszClassName, nullptr, wc->lpfnWndProc, wc->hbrBackground, wc->hIcon});
  return next_atom++;
}

BOOL UnregisterClassA(LPCSTR class_name, HINSTANCE) {
  if (!class_name || IS_INTRESOURCE(class_name)) return FALSE;
  auto& r = registered();
  std::lock_guard lock(r.mutex);
  auto before = r.classes.size();
  std::erase_if(r.classes,
                [&](const ClassEntry& c) { return c.proc && strcasecmp(c.name.c_str(), class_name) == 0; });
  return r.classes.size() != before;
}
