// Whether WebKit's sandbox can run here: bubblewrap with namespaces, which
// containers often refuse. The probe takes a few milliseconds; started when
// the control's class is registered, it runs while the first window is made.
#pragma once

namespace lumatap::browser {

// Starts the probe unless it has been started.
void start_sandbox_probe();
// The probe's answer, waiting for it (and starting it if need be).
bool sandbox_usable();

}  // namespace lumatap::browser
