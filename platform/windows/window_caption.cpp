// The caption bar of the layer's top-level windows, and the title and icons
// it shows.
#include "windows/detail/window_caption.h"

#include <algorithm>

#include "windows/detail/widget_text.h"
#include "windows/detail/window_realisation.h"

namespace lumatap::win32::detail {
namespace {

// Builds a top-level window's caption as a row of GTK widgets and keeps its title and icons in
// step with the Window record. build_caption creates the Caption, wires its signals and hands it
// to w->caption; show_title and show_icons later reach the widgets through that pointer and skip
// them when it is null. The press and click handlers carry the HWND and look the window up again
// with find, so a signal for a window that is gone does nothing.
constexpr int kCaptionHeight = 22;
// Stays at 22 until build_caption first runs, then holds the height of the caption built last.
// caption_height() hands it out, and SM_CYCAPTION reports it.
int measured_caption_height = kCaptionHeight;

// GDK reports the second press of a double click under another event type, so only plain left
// presses start a drag. TRUE ends the handling of the event; a disabled window swallows the press
// that way without moving.
gboolean on_caption_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  Window* w = find(static_cast<HWND>(data));
  if (!w || event->button != 1 || event->type != GDK_BUTTON_PRESS) return FALSE;
  if (w->style & WS_DISABLED) return TRUE;
  // This sets accept_wm_moves, after which on_configure copies the window manager's positions into
  // w->rect. SetWindowPos on the window clears the flag again.
  begin_move_drag(w, event->button, event->x_root, event->y_root, event->time);
  return TRUE;
}

// The command is posted, not sent, so the button's "clicked" emission finishes before the window
// procedure acts on it. A close can therefore not destroy the button while GTK is still emitting
// its signal.
void post_syscommand(GtkButton*, gpointer data, WPARAM command) {
  HWND hwnd = static_cast<HWND>(data);
  Window* w = find(hwnd);
  if (w && !(w->style & WS_DISABLED)) PostMessageA(hwnd, WM_SYSCOMMAND, command, 0);
}

enum class CaptionGlyph { Close, Maximize, Minimize };

// The glyphs are drawn here, in the button's text colour: the icon theme's are
// SVG, and reading one loads librsvg (6 MB) into every program with a caption.
gboolean draw_caption_glyph(GtkWidget* area, cairo_t* cr, gpointer data) {
  GdkRGBA color;
  gtk_style_context_get_color(gtk_widget_get_style_context(area), gtk_widget_get_state_flags(area), &color);
  gdk_cairo_set_source_rgba(cr, &color);
  const double n = gtk_widget_get_allocated_width(area);
  cairo_set_line_width(cr, 2);
  switch (static_cast<CaptionGlyph>(GPOINTER_TO_INT(data))) {
    case CaptionGlyph::Close:
      cairo_move_to(cr, 1, 1);
      cairo_line_to(cr, n - 1, n - 1);
      cairo_move_to(cr, n - 1, 1);
      cairo_line_to(cr, 1, n - 1);
      break;
    case CaptionGlyph::Maximize:
      // A line one pixel wide centred on 0.5 fills exactly one row of pixels; at n = 10 the
      // outline runs from 0.5 to 9.5. The width of 1 must be set before the stroke, as 2 is still
      // in force here.
      cairo_rectangle(cr, 0.5, 0.5, n - 1, n - 1);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      cairo_rectangle(cr, 0, 0, n, 2);
      cairo_fill(cr);
      return FALSE;
    case CaptionGlyph::Minimize:
      // At n = 10 the bar covers x from 1 to 7 and y from 8 to 10.
      cairo_rectangle(cr, 1, n - 2, n - 4, 2);
      cairo_fill(cr);
      return FALSE;
  }
  // Only the Close cross gets here with a path left to stroke; the other glyphs return once drawn.
  cairo_stroke(cr);
  return FALSE;
}

GtkWidget* caption_button(CaptionGlyph glyph, const char* css_class) {
  GtkWidget* b = gtk_button_new();
  // A click on the caption must not take the keyboard focus from the window's controls.
  gtk_widget_set_can_focus(b, FALSE);
  gtk_style_context_add_class(gtk_widget_get_style_context(b), "lumatap-caption-button");
  gtk_style_context_add_class(gtk_widget_get_style_context(b), css_class);
  gtk_widget_set_valign(b, GTK_ALIGN_CENTER);
  GtkWidget* area = gtk_drawing_area_new();
  gtk_widget_set_size_request(area, 10, 10);
  // The glyph's number travels inside the user data pointer itself, so there is nothing to
  // allocate or free.
  g_signal_connect(area, "draw", G_CALLBACK(draw_caption_glyph), GINT_TO_POINTER(static_cast<int>(glyph)));
  gtk_container_add(GTK_CONTAINER(b), area);
  return b;
}

}  // namespace

void build_caption(Window* w, GtkWidget* vbox) {
  HWND hwnd = w->hwnd;
  auto c = std::make_unique<Caption>();
  GtkWidget* ev = gtk_event_box_new();
  gtk_style_context_add_class(gtk_widget_get_style_context(ev), "lumatap-caption");
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
  gtk_container_add(GTK_CONTAINER(ev), box);
  if (w->style & WS_SYSMENU) {
    c->icon_button = gtk_button_new();
    gtk_widget_set_can_focus(c->icon_button, FALSE);
    gtk_button_set_relief(GTK_BUTTON(c->icon_button), GTK_RELIEF_NONE);
    gtk_style_context_add_class(gtk_widget_get_style_context(c->icon_button), "lumatap-caption-icon");
    c->icon_image = gtk_image_new_from_icon_name("application-x-executable", GTK_ICON_SIZE_MENU);
    gtk_image_set_pixel_size(GTK_IMAGE(c->icon_image), 16);
    gtk_container_add(GTK_CONTAINER(c->icon_button), c->icon_image);
    gtk_widget_set_valign(c->icon_button, GTK_ALIGN_CENTER);
    g_signal_connect(c->icon_button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                       HWND h = static_cast<HWND>(data);
                       Window* win = find(h);
                       if (win && !(win->style & WS_DISABLED)) popup_system_menu(h);
                     }),
                     hwnd);
    gtk_box_pack_start(GTK_BOX(box), c->icon_button, FALSE, FALSE, 0);
  }
  c->title_label = gtk_label_new(to_utf8(w->text).c_str());
  gtk_label_set_xalign(GTK_LABEL(c->title_label), 0.0f);
  gtk_label_set_ellipsize(GTK_LABEL(c->title_label), PANGO_ELLIPSIZE_END);
  // Together with the ellipsis this keeps a long title from widening the window: the label asks
  // for about one character and gets its real width from the expand flag below.
  gtk_label_set_max_width_chars(GTK_LABEL(c->title_label), 1);
  gtk_style_context_add_class(gtk_widget_get_style_context(c->title_label), "lumatap-caption-title");
  gtk_box_pack_start(GTK_BOX(box), c->title_label, TRUE, TRUE, 2);
  if (w->style & WS_SYSMENU) {
    c->close_button = caption_button(CaptionGlyph::Close, "lumatap-close");
    g_signal_connect(c->close_button, "clicked",
                     G_CALLBACK(+[](GtkButton* b, gpointer d) { post_syscommand(b, d, SC_CLOSE); }), hwnd);
    // Widgets packed from the end run right to left, so Close, packed first, is rightmost, with
    // Maximize and then Minimize to its left.
    gtk_box_pack_end(GTK_BOX(box), c->close_button, FALSE, FALSE, 2);
    if (w->style & WS_MAXIMIZEBOX) {
      GtkWidget* max = caption_button(CaptionGlyph::Maximize, "lumatap-maximize");
      g_signal_connect(max, "clicked",
                       G_CALLBACK(+[](GtkButton* b, gpointer d) { post_syscommand(b, d, SC_MAXIMIZE); }),
                       hwnd);
      gtk_box_pack_end(GTK_BOX(box), max, FALSE, FALSE, 0);
    }
    if (w->style & WS_MINIMIZEBOX) {
      c->minimize_button = caption_button(CaptionGlyph::Minimize, "lumatap-minimize");
      g_signal_connect(c->minimize_button, "clicked",
                       G_CALLBACK(+[](GtkButton* b, gpointer d) { post_syscommand(b, d, SC_MINIMIZE); }),
                       hwnd);
      gtk_box_pack_end(GTK_BOX(box), c->minimize_button, FALSE, FALSE, 0);
    }
  }
  g_signal_connect(ev, "button-press-event", G_CALLBACK(on_caption_press), hwnd);
  gtk_box_pack_start(GTK_BOX(vbox), ev, FALSE, FALSE, 0);
  int minimum = 0, natural = 0;
  // Measured only once all the children are in, since the tallest of them decides the minimum.
  gtk_widget_get_preferred_height(ev, &minimum, &natural);
  // A minimum of 30 gives 30, one of 18 gives 22. The client area is worked out from this number,
  // so the widget is asked for the same height below.
  c->height = std::max(kCaptionHeight, minimum);
  measured_caption_height = c->height;
  gtk_widget_set_size_request(ev, -1, c->height);
  c->bar = ev;
  w->caption = std::move(c);
}

// Zero without a caption, so callers can subtract it from a top-level window's height in either
// case.
int caption_height_of(const Window* w) { return w->caption ? w->caption->height : 0; }

// Needs a realised top-level window, because the outer widget is cast to a GtkWindow.
void show_title(Window* w) {
  std::string utf8 = to_utf8(w->text);
  gtk_window_set_title(GTK_WINDOW(w->gtk->widget), utf8.c_str());
  if (w->caption) gtk_label_set_text(GTK_LABEL(w->caption->title_label), utf8.c_str());
}

void show_icons(Window* w) {
  if (!w->gtk->widget || !is_top(w)) return;
  GList* list = nullptr;
  for (HICON icon : {w->icon_small, w->icon_big}) {
    if (!icon) continue;
    for (int size : {16, 32, 48}) {
      // The small icon supplies only the 16-pixel image, while the big one is scaled to all three
      // sizes.
      if (icon == w->icon_small && size != 16) continue;
      if (GdkPixbuf* p = pixbuf_for_icon(icon, size)) list = g_list_append(list, p);
    }
  }
  gtk_window_set_icon_list(GTK_WINDOW(w->gtk->widget), list);
  // GTK holds its own references to the images by now, so the list and the references made for it
  // are released here.
  g_list_free_full(list, g_object_unref);
  if (w->caption && w->caption->icon_image) {
    HICON small = w->icon_small ? w->icon_small : w->icon_big;
    if (GdkPixbuf* p = small ? pixbuf_for_icon(small, 16) : nullptr) {
      gtk_image_set_from_pixbuf(GTK_IMAGE(w->caption->icon_image), p);
      g_object_unref(p);
    } else {
      gtk_image_set_from_icon_name(GTK_IMAGE(w->caption->icon_image), "application-x-executable",
                                   GTK_ICON_SIZE_MENU);
    }
  }
}

}  // namespace lumatap::win32::detail

int lumatap::win32::caption_height() { return lumatap::win32::detail::measured_caption_height; }
