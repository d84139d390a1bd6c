#include "browser/web_settings.h"

#include "shell/helper_environment.h"

namespace lumatap::browser {

void prepare_web_environment() {
  // The program's windows and the view's frames draw with cairo: GDK's look
  // for GL visuals when it opens the display would load Mesa's driver, LLVM
  // with it (50 MB), for nothing.
  win32::set_helper_variable("GDK_GL", "disable");
  // The pages' scripts are small: the interpreter alone runs them as fast
  // through the bridge and keeps the web process 8 MB smaller.
  win32::set_helper_variable("JSC_useJIT", "false");
  // Shared-memory frames from the web process: 4 MB less in this process and
  // a quicker first paint than the DMA-buffer renderer's set-up.
  win32::set_helper_variable("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
  // Frames drawn in software to shared memory need no GPU device. Named (one
  // that does not exist), WebKit does not set up a GL display in this process
  // to find one when it starts the web process: Mesa's driver and LLVM, 50 MB.
  win32::set_helper_variable("WEBKIT_WEB_RENDER_DEVICE_FILE", "/nonexistent/render-device");
  // The web process still opens a GL display, which nothing draws with: Mesa's
  // plain software driver sets up no LLVM compiler for it (1.5 MB less).
  win32::set_helper_variable("GALLIUM_DRIVER", "softpipe");
}

WebKitSettings* new_view_settings() {
  WebKitSettings* s = webkit_settings_new();
  // Drawn in software: the web process then never sets up GPU rendering (60 MB).
  webkit_settings_set_hardware_acceleration_policy(s, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return s;
}

}  // namespace lumatap::browser
