// The GTK side of the layer's windows, for platform code that hosts widgets
// of its own (the browser control) and for tests. Includes GTK: never include
// it from the programs' own code.
#pragma once
#include <gtk/gtk.h>

#include "base/types.h"

namespace lumatap::win32 {

// A top-level window's GtkWindow, or a control's outermost widget.
GtkWidget* widget_of(HWND hwnd);
// Where a window's children are placed (a GtkLayout covering the client area).
GtkWidget* client_widget_of(HWND hwnd);
// The window a widget belongs to (the nearest enclosing one).
HWND window_of_widget(GtkWidget* widget);

enum class CaptionPart { icon, minimize, close };
GtkWidget* caption_part(HWND top, CaptionPart part);
// The system menu while it is popped up, else null.
GtkWidget* open_system_menu();
// A new reference to the icon's image closest to size x size pixels, scaled to it.
GdkPixbuf* icon_pixbuf(HICON icon, int size);

}  // namespace lumatap::win32
