// Between windows and their widgets: the tags that lead from a widget to its
// window, and the GTK side that platform code hosting widgets of its own sees.
#include "windows/detail/window_caption.h"
#include "windows/detail/window_realisation.h"
#include "windows/window_gtk.h"

namespace lumatap::win32::detail {

void tag_widget(GtkWidget* widget, HWND hwnd) {
  if (widget) g_object_set_data(G_OBJECT(widget), "lumatap-hwnd", hwnd);
}

HWND hwnd_of_widget(GtkWidget* widget) {
  for (GtkWidget* w = widget; w; w = gtk_widget_get_parent(w)) {
    if (auto* h = static_cast<HWND>(g_object_get_data(G_OBJECT(w), "lumatap-hwnd"))) {
      if (find(h)) return h;
    }
  }
  return nullptr;
}

}  // namespace lumatap::win32::detail

namespace lumatap::win32 {

using namespace detail;

GtkWidget* widget_of(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? w->gtk->widget : nullptr;
}

GtkWidget* client_widget_of(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? w->gtk->client : nullptr;
}

HWND window_of_widget(GtkWidget* widget) { return hwnd_of_widget(widget); }

GtkWidget* caption_part(HWND top, CaptionPart part) {
  Window* w = find(top);
  if (!w || !w->caption) return nullptr;
  switch (part) {
    case CaptionPart::icon:
      return w->caption->icon_button;
    case CaptionPart::minimize:
      return w->caption->minimize_button;
    case CaptionPart::close:
      return w->caption->close_button;
  }
  return nullptr;
}

GtkWidget* open_system_menu() {
  GtkWidget* m = current_popup();
  return m && gtk_widget_get_mapped(m) ? m : nullptr;
}

GdkPixbuf* icon_pixbuf(HICON icon, int size) { return pixbuf_for_icon(icon, size); }

}  // namespace lumatap::win32
