// Message-map entries of the window classes: window messages by number,
// button clicks by control id, and the handler signatures they use.
#pragma once
#include "afx/cmdtarget.h"
#include "windows/messages.h"

// Handler signatures of window messages (after the command target's own).
enum AfxSigWindow : UINT_PTR {
  AfxSig_hv = AfxSig_window_first,  // HCURSOR / HICON ()
  AfxSig_vwl,                       // void (UINT, LPARAM)
  AfxSig_vwii,                      // void (UINT, int, int)
  AfxSig_lwl,                       // LRESULT (WPARAM, LPARAM)
  AfxSig_iv,                        // int ()
};

#define LUMATAP_MSG_ENTRY(msg, sig, fn) {static_cast<UINT>(msg), 0, 0, 0, sig, ::lumatap::afx::to_pmsg(fn)},

#define ON_WM_PAINT() LUMATAP_MSG_ENTRY(WM_PAINT, AfxSig_vv, &ThisClass::OnPaint)
#define ON_WM_CLOSE() LUMATAP_MSG_ENTRY(WM_CLOSE, AfxSig_vv, &ThisClass::OnClose)
#define ON_WM_DESTROY() LUMATAP_MSG_ENTRY(WM_DESTROY, AfxSig_vv, &ThisClass::OnDestroy)
#define ON_WM_QUERYDRAGICON() LUMATAP_MSG_ENTRY(WM_QUERYDRAGICON, AfxSig_hv, &ThisClass::OnQueryDragIcon)
#define ON_WM_SYSCOMMAND() LUMATAP_MSG_ENTRY(WM_SYSCOMMAND, AfxSig_vwl, &ThisClass::OnSysCommand)
#define ON_WM_SIZE() LUMATAP_MSG_ENTRY(WM_SIZE, AfxSig_vwii, &ThisClass::OnSize)
#define ON_MESSAGE(msg, memberFxn) LUMATAP_MSG_ENTRY(msg, AfxSig_lwl, memberFxn)

// A control's notification through WM_COMMAND.
#define ON_CONTROL(code, id, memberFxn) \
  {::lumatap::afx::kWmCommand,          \
   static_cast<UINT>(code),             \
   static_cast<UINT>(id),               \
   static_cast<UINT>(id),               \
   AfxSig_vv,                           \
   ::lumatap::afx::to_pmsg(memberFxn)},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
