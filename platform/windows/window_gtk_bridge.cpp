#include "windows/detail/window_internal.h"
#include "windows/window_gtk.h"

namespace lumatap::win32 {

using namespace detail;

GtkWidget* widget_of(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? w->widget : nullptr;
}

GtkWidget* client_widget_of(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? w->client : nullptr;
}

HWND window_of_widget(GtkWidget* widget) { return hwnd_of_widget(widget); }

GtkWidget* caption_part(HWND top, CaptionPart part) {
  Window* w = find(top);
  if (!w) return nullptr;
  switch (part) {
    case CaptionPart::icon:
      return w->icon_button;
    case CaptionPart::minimize:
      return w->minimize_button;
    case CaptionPart::close:
      return w->close_button;
  }
  return nullptr;
}

GtkWidget* open_system_menu() {
  GtkWidget* m = current_popup();
  return m && gtk_widget_get_mapped(m) ? m : nullptr;
}

GdkPixbuf* icon_pixbuf(HICON icon, int size) { return pixbuf_for_icon(icon, size); }

}  // namespace lumatap::win32
