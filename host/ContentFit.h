// Fitting the dialog's height to the page of the lower frame: pages titled
// "resize" are measured when they finish loading, and the window is made
// exactly tall enough for the button panel plus that content.
#pragma once
#include "base/types.h"
#include "browser/html_document.h"

namespace brisklet {

// The frameset's upper row (the button panel), as Default.htm declares it.
inline constexpr LONG kButtonPanelHeight = 190;

struct ContentFitState {
  LONG content_height = 0;
  // Until the first fit a "resize" page is only measured; the fit waits for
  // the top-level document.
  bool initial_fit_pending = true;
};

// The values the program keeps for its whole life.
ContentFitState& content_fit_state();

// offsetTop plus the parent's absolute top, never below 0 at any level.
LONG AbsoluteTop(IHTMLElement* element);
LONG ElementBottom(IHTMLElement* element);

// Whether the event's browser object is the control itself: the same
// pointer, or else the same IUnknown.
bool IsSameObject(IDispatch* a, IDispatch* b);

// The DocumentComplete handler. control: the browser control's dispatch;
// dialog and browser: the windows the fit sizes.
void OnDocumentComplete(ContentFitState& state, IDispatch* event_browser, IDispatch* control, HWND dialog,
                        HWND browser);

// Makes the dialog's client area content height + 190 high, re-centres it
// and ends the initial wait.
void FitToContent(ContentFitState& state, HWND dialog, HWND browser);

}  // namespace brisklet
