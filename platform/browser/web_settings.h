// What the browser control asks of WebKit for a few small documents of the
// program's own, where a web browser's set-up would cost memory and start-up.
#pragma once
#include <webkit2/webkit2.h>

namespace lumatap::browser {

// Before the first window: what GTK and WebKit's processes read from the environment.
void prepare_web_environment();
// The settings every view of the control shares (a new reference).
WebKitSettings* new_view_settings();

}  // namespace lumatap::browser
