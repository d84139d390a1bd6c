// A top-level window's rectangle, pushed to its widgets and the display, and
// taken back from the moves the window manager makes for it.
#include <algorithm>

#include "windows/detail/window_realisation.h"

namespace lumatap::win32::detail {
namespace {

// A mapped window's rectangle goes to the display in one configure request of
// our own. GTK sends a move at once but a resize only from its next frame's
// layout, and forcing that layout from here is not safe: it freezes the frame
// clock until the display answers, and outside the clock's own cycle that can
// be while GDK holds back events (from the clock's flush step to its paint
// step), so the answer is never read and the window stops for good. GTK takes
// the answer to our request as a change made by someone else and lays the
// window out at that size.
gboolean send_top_geometry(gpointer data) {
  Window* w = find(static_cast<HWND>(data));
  if (!w || !w->gtk->geometry_queued) return G_SOURCE_REMOVE;
  w->gtk->geometry_queued = false;
  GtkWidget* widget = w->gtk->widget;
  GdkWindow* own = gtk_widget_get_mapped(widget) ? gtk_widget_get_window(widget) : nullptr;
  if (!own) return G_SOURCE_REMOVE;
  int width = std::max<LONG>(1, w->rect.right - w->rect.left);
  int height = std::max<LONG>(1, w->rect.bottom - w->rect.top);
  if (width != gdk_window_get_width(own) || height != gdk_window_get_height(own)) {
    // A window manager holds a fixed-size window to its size hints: they
    // must allow the new size before the request reaches it.
    GdkGeometry hints{};
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    hints.win_gravity = gtk_window_get_gravity(GTK_WINDOW(widget));
    gdk_window_set_geometry_hints(
        own, &hints,
        static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE | GDK_HINT_WIN_GRAVITY));
  }
  gdk_window_move_resize(own, w->rect.left, w->rect.top, width, height);
  gdk_display_flush(gdk_window_get_display(own));
  return G_SOURCE_REMOVE;
}

gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  Window* w = find(static_cast<HWND>(data));
  // Only a move the window manager does for us (a caption drag) changes the
  // position; otherwise our own rectangle is the truth.
  if (w && w->gtk->accept_wm_moves) {
    LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    w->rect.left = event->x;
    w->rect.top = event->y;
    w->rect.right = event->x + width;
    w->rect.bottom = event->y + height;
  }
  return FALSE;
}

}  // namespace

void apply_top_geometry(Window* w) {
  Realisation& g = *w->gtk;
  int width = std::max<LONG>(0, w->rect.right - w->rect.left);
  int height = std::max<LONG>(0, w->rect.bottom - w->rect.top);
  int client_h = std::max(0, height - caption_height_of(w));
  gtk_widget_set_size_request(g.client, width, client_h);
  gtk_layout_set_size(GTK_LAYOUT(g.client), width, client_h);
  // The size GTK asks for itself at its next layout stays the same as ours.
  gtk_window_resize(GTK_WINDOW(g.widget), std::max(1, width), std::max(1, height));
  if (!gtk_widget_get_mapped(g.widget)) {
    gtk_window_move(GTK_WINDOW(g.widget), w->rect.left, w->rect.top);
    return;
  }
  // Sent from the next round of the loop, so that a size and then a position
  // set in one go (a fit, then centring) reach the display together.
  if (!g.geometry_queued) {
    g.geometry_queued = true;
    g_idle_add_full(G_PRIORITY_HIGH, send_top_geometry, w->hwnd, nullptr);
  }
}

void follow_wm_moves(Window* w) {
  g_signal_connect(w->gtk->widget, "configure-event", G_CALLBACK(on_configure), w->hwnd);
}

void begin_move_drag(Window* w, int button, int x_root, int y_root, guint32 time) {
  w->gtk->accept_wm_moves = true;
  gtk_window_begin_move_drag(GTK_WINDOW(w->gtk->widget), button, x_root, y_root, time);
}

}  // namespace lumatap::win32::detail
