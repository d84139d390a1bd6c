// The application class library: everything a program of the system includes.
#pragma once
#include "afx/afx_ole.h"
#include "afx/afxstr.h"
#include "afx/cmdtarget.h"
#include "afx/exceptions.h"
#include "afx/object.h"
#include "afx/occ.h"
#include "afx/winapp.h"
#include "afx/window.h"
#include "com/com.h"
