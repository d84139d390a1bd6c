// Dialogs created from templates (DLGTEMPLATE / DLGTEMPLATEEX) and the
// dialog manager: modal and modeless creation, the dialog procedure, default
// button, tab order and the Enter/Escape keys.
//
// Dialog units map to pixels with fixed base units of 6 x 13 pixels per
// 4 x 8 units (MulDiv rounding): x_px = x * 6 / 4, y_px = y * 13 / 8, sizes
// likewise. A template's size is the client size; the caption bar comes on top.
#pragma once
#include "base/types.h"
#include "windows/messages.h"
#include "windows/window.h"

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// Dialog styles.
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_3DLOOK 0x04L
#define DS_FIXEDSYS 0x08L
#define DS_NOFAILCREATE 0x10L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

#define RT_DIALOG_ID 5
#define RT_DLGINIT_ID 240

// The fixed part of the old template; the variable-length parts follow it.
#pragma pack(push, 2)
struct DLGTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  short x;
  short y;
  short cx;
  short cy;
};
#pragma pack(pop)
using LPCDLGTEMPLATEA = const DLGTEMPLATE*;

// From the module's RT_DIALOG resource (and its RT_DLGINIT record if present).
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR template_name, HWND parent, DLGPROC proc, LPARAM param);
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR template_name, HWND parent, DLGPROC proc, LPARAM param);
// From template bytes in memory (either template format).
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA tmpl, HWND parent, DLGPROC proc,
                                LPARAM param);

BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProcA(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
BOOL IsDialogMessageA(HWND dialog, LPMSG msg);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
BOOL MapDialogRect(HWND dialog, LPRECT rect);

namespace lumatap::win32 {

// Same as the Indirect calls, with the template's size known (so damaged or
// truncated bytes are refused instead of over-read) and an optional dialog-init
// record (RT_DLGINIT layout) whose entries go to the controls they name.
INT_PTR dialog_box_from_bytes(HINSTANCE instance, const void* tmpl, size_t size, const void* init,
                              size_t init_size, HWND parent, DLGPROC proc, LPARAM param);
HWND create_dialog_from_bytes(HINSTANCE instance, const void* tmpl, size_t size, const void* init,
                              size_t init_size, HWND parent, DLGPROC proc, LPARAM param);

// Runs the modal loop of an existing dialog until EndDialog or WM_QUIT; the
// loop of DialogBoxParamA. Returns the EndDialog result (0 after WM_QUIT, which
// is posted again for the outer loop). The dialog is not destroyed here.
INT_PTR run_dialog_loop(HWND dialog);

}  // namespace lumatap::win32
