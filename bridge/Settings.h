// The two settings of the configuration key, read afresh on every call.
#pragma once
#include "afx/afxstr.h"
#include "base/types.h"

// HKEY_LOCAL_MACHINE.
inline constexpr const char kConfigureKey[] =
    "Software\\Ketrel\\Ketrel Lumatap Button Support\\Brisklet\\Configure";

// "Machine Type" as stored, "desktop" when the key or the value is missing.
CString ReadMachineType();
// "Use Portal" as a number of at most four bytes; FALSE when missing.
BOOL ReadUsePortal();
