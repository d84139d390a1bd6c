#include "afx/afx_ole.h"

#include <atomic>

#include "com/runtime.h"

namespace {

std::atomic<LONG> lock_count{0};
std::atomic<bool> user_ctrl{true};
std::atomic<lumatap::afx::ReleaseAllObjectsHook> release_hook{nullptr};
std::atomic<bool> container_enabled{false};
std::atomic<COccManager*> manager{nullptr};

}  // namespace

namespace lumatap::afx {
// Set by AfxOleInit, undone by the program entry.
std::atomic<bool> ole_initialized{false};
}  // namespace lumatap::afx

BOOL AfxOleInit() {
  if (lumatap::afx::ole_initialized) return TRUE;
  if (FAILED(OleInitialize(nullptr))) return FALSE;
  lumatap::afx::ole_initialized = true;
  return TRUE;
}

void AfxOleLockApp() { ++lock_count; }

void AfxOleUnlockApp() {
  if (--lock_count == 0) AfxOleOnReleaseAllObjects();
}

BOOL AfxOleCanExitApp() { return lock_count.load() == 0; }

void AfxOleSetUserCtrl(BOOL ctrl) { user_ctrl = ctrl != FALSE; }
BOOL AfxOleGetUserCtrl() { return user_ctrl.load(); }

void AfxOleOnReleaseAllObjects() {
  // Started by the user: the user ends the program, not the last client.
  if (AfxOleGetUserCtrl()) return;
  AfxOleSetUserCtrl(TRUE);
  if (auto hook = release_hook.load()) hook();
}

void AfxEnableControlContainer(COccManager* occ) {
  manager = occ;
  container_enabled = true;
}

namespace lumatap::afx {

void set_release_all_objects_hook(ReleaseAllObjectsHook hook) { release_hook = hook; }
bool control_container_enabled() { return container_enabled; }
COccManager* occ_manager() { return manager; }
LONG ole_lock_count() { return lock_count; }

}  // namespace lumatap::afx
