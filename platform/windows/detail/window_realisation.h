// The GTK side of the layer's windows: the widgets that realise a window, and
// the internal calls that take or give GTK types. Internal to platform/windows.
#pragma once
#include <gtk/gtk.h>

#include "windows/detail/window_internal.h"

namespace lumatap::win32::detail {

struct Realisation {
  GtkWidget* widget = nullptr;  // top-level: the GtkWindow; child: outermost widget in the parent's client
  GtkWidget* focus_widget = nullptr;
  GtkWidget* client = nullptr;  // GtkLayout holding the children
  // Top-level parts.
  GtkWidget* blocker = nullptr;  // swallows input while the window is disabled
  bool accept_wm_moves = false;  // a move the window manager makes (a caption drag) is the window's
  bool geometry_queued = false;  // a mapped window's rectangle waits to go to the display
};

// Attaches an HWND to a widget so input can find its window.
void tag_widget(GtkWidget* widget, HWND hwnd);
HWND hwnd_of_widget(GtkWidget* widget);

// A top-level window's rectangle to its widgets and the display, and back
// from the window manager's moves (window_geometry_push.cpp).
void apply_top_geometry(Window* w);
void follow_wm_moves(Window* w);  // once, when the window is made
void begin_move_drag(Window* w, int button, int x_root, int y_root, guint32 time);

// Look of the layer's windows (CSS), installed once per display (window_theme.cpp).
void ensure_theme();
void ensure_gtk();

// Keyboard (keyboard.cpp).
UINT virtual_key_of(const GdkEventKey* event);
bool translate_key_event(HWND focus, const GdkEventKey* event, MSG* out);  // false: not a key we map
GdkModifierType key_state_of(const MSG& msg);
guint key_keyval_of(const MSG& msg);
GdkEvent* copy_key_event(const MSG& msg);  // null when msg has no event behind it
bool reinject_key(const MSG& msg);         // delivers the GTK event behind msg to GTK; false if none
bool is_reinjecting();
// True once for a key event that GTK got back after reinject_key delivered it
// (a key the web view left unhandled); it goes to GTK's own handling.
bool is_returned_key(const GdkEventKey* event);
void store_key_event(MSG& msg, const GdkEventKey* event);

// Menus (menu.cpp).
GtkWidget* current_popup();

// Painting (gdi.cpp, icon.cpp).
void paint_client(HWND hwnd, cairo_t* cr);
void fill_rect_color(cairo_t* cr, const RECT& r, COLORREF color);
GdkPixbuf* pixbuf_for_icon(HICON icon, int size);  // new reference or null

}  // namespace lumatap::win32::detail
