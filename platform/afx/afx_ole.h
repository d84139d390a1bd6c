// The class library's component-runtime support for the application: runtime
// initialisation, the application lock count that automation objects hold,
// user control, and the control-container switch.
#pragma once
#include "base/types.h"

class COccManager;  // control-container manager (browser layer)

// OleInitialize for the process; FALSE when it fails. The runtime is
// uninitialised again when the program entry returns.
BOOL AfxOleInit();

// Interlocked count of the objects that keep a server running. When it falls
// to zero, AfxOleOnReleaseAllObjects runs.
void AfxOleLockApp();
void AfxOleUnlockApp();
BOOL AfxOleCanExitApp();

// FALSE while the program runs for an automation client (set by the command
// line's Embedding or Automation switch), TRUE once the user is in control.
void AfxOleSetUserCtrl(BOOL user_ctrl);
BOOL AfxOleGetUserCtrl();
// When the program runs for a client: hands control to the user (so this acts
// at most once) and then ends the program through the hook below.
void AfxOleOnReleaseAllObjects();

// Every control site created from now on comes from this manager
// (nullptr: the library's default manager).
void AfxEnableControlContainer(COccManager* manager = nullptr);

namespace lumatap::afx {

// What ends a program whose last automation object went: the window layer
// destroys the enabled main window, or posts the quit message when there is none.
using ReleaseAllObjectsHook = void (*)();
void set_release_all_objects_hook(ReleaseAllObjectsHook hook);

bool control_container_enabled();
COccManager* occ_manager();
LONG ole_lock_count();

}  // namespace lumatap::afx
