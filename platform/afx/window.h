// The window part of the class library: windows, dialogs, controls, data
// exchange, message-map entries and message boxes, with the platform calls
// the programs' windows make beside them.
#pragma once
#include "afx/afxmsg.h"
#include "afx/ddx.h"
#include "afx/dialog.h"
#include "afx/listctrl.h"
#include "afx/wnd.h"
#include "win32/dialog.h"
#include "win32/message_box.h"
#include "win32/resources.h"
#include "win32/wsprintf.h"
