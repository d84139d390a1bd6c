// The caption bar the layer draws atop a WS_CAPTION top-level window: icon
// (the system menu), title, minimise, maximise and close buttons. Internal to
// platform/windows.
#pragma once
#include <gtk/gtk.h>

#include "windows/detail/window_internal.h"

namespace lumatap::win32::detail {

struct Caption {
  GtkWidget* bar = nullptr;
  GtkWidget* title_label = nullptr;
  GtkWidget* icon_button = nullptr;  // WS_SYSMENU only, like the buttons
  GtkWidget* icon_image = nullptr;
  GtkWidget* minimize_button = nullptr;
  GtkWidget* close_button = nullptr;
  int height = 0;
};

// Builds w's caption bar at the top of vbox and records it in w->caption.
void build_caption(Window* w, GtkWidget* vbox);
// Shows the window's title and icons (WM_SETICON) where they appear: the
// caption bar and the window manager's list of the window's icons.
void show_title(Window* w);
void show_icons(Window* w);

}  // namespace lumatap::win32::detail
