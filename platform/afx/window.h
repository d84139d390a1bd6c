// The window part of the class library: windows, dialogs, controls, data
// exchange, message-map entries and message boxes, with the platform calls
// the programs' windows make beside them.
#pragma once
#include "afx/afxmsg.h"
#include "afx/ddx.h"
#include "afx/dialog.h"
#include "afx/listctrl.h"
#include "afx/wnd.h"
#include "resources/resources.h"
#include "text/wsprintf.h"
#include "windows/dialog.h"
#include "windows/message_box.h"
