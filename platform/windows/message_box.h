// Message boxes: a modal window with a text, an optional symbol and the
// buttons the type asks for, run in its own modal loop.
#pragma once
#include <functional>

#include "base/types.h"
#include "windows/messages.h"

// Returns the id of the button pressed (IDOK, IDCANCEL, IDYES, IDNO …). A box
// without a Cancel button ignores Escape and the close box, except MB_OK, for
// which they mean OK. A null caption is "Error".
//
// With LUMATAP_MESSAGEBOX_LOG=path in the environment, each box appends the
// line "caption|text|0xTYPE" to that file before it is shown (backslash,
// '|', CR and LF in caption and text are written as \\, \|, \r and \n).
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

namespace lumatap::win32 {

// Called with each message box's window once it is laid out and shown, so a
// test can find and press its buttons (GetDlgItem(box, IDOK) …). Returns the
// previous observer.
using MessageBoxObserver = std::function<void(HWND box)>;
MessageBoxObserver set_message_box_observer(MessageBoxObserver observer);

}  // namespace lumatap::win32
