// The web browser control: class id {8856F961-340A-11D0-A96B-00C04FD705A2}
// as a built-in class of the component runtime and as a dialog control
// class, over a WebKit web view. Pages come from res:// addresses; page
// script reaches the site's external object and object elements' classes
// through the page bridge.
#pragma once
#include "base/types.h"
#include "browser/dochost.h"
#include "browser/html_document.h"
#include "com/dispatch.h"

inline constexpr CLSID CLSID_WebBrowser = {
    0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};

namespace lumatap::browser {

// The control's class name in dialog templates.
inline constexpr const char* kControlClassName = "{8856F961-340A-11D0-A96B-00C04FD705A2}";

// Registers the class with the component runtime and the window layer; a
// program that hosts the control calls it once before its dialogs open.
void register_browser_control();

// The control object of a control window (IWebBrowser2 as IDispatch), with
// a reference; null for other windows.
IDispatch* control_dispatch(HWND control);

// Whether the program was started with --automation (as a WebDriver starts
// it): the control then hands its view to the automation session.
bool automation_requested();

}  // namespace lumatap::browser
