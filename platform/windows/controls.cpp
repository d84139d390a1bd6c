// The predefined control classes: push buttons and static texts and icons.
#include "windows/controls.h"

#include <cstdlib>

#include "resources/resources.h"
#include "windows/detail/widget_text.h"
#include "windows/detail/window_realisation.h"

namespace lumatap::win32::detail {
namespace {

struct StaticState : ControlData {
  HICON icon = nullptr;
};

bool is_default_style(DWORD style) { return (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON; }

void set_button_label(GtkWidget* button, const std::string& ansi) {
  gtk_button_set_label(GTK_BUTTON(button), mnemonic_to_gtk(to_utf8(ansi)).c_str());
  gtk_button_set_use_underline(GTK_BUTTON(button), TRUE);
  if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(button))) {
    if (GTK_IS_LABEL(label)) gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
  }
}

LRESULT button_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  Window* w = find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_BUTTON | (is_default_style(w->style) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcA(hwnd, msg, wparam, lparam);
      if ((w = find(hwnd))) set_button_label(w->gtk->widget, w->text);
      return r;
    }
    case BM_CLICK:
      if (IsWindowEnabled(hwnd)) gtk_button_clicked(GTK_BUTTON(w->gtk->widget));
      return 0;
    case BM_SETSTYLE:
      w->style = (w->style & ~BS_TYPEMASK) | (static_cast<DWORD>(wparam) & BS_TYPEMASK);
      set_button_default(hwnd, is_default_style(w->style));
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

ControlParts make_button(HWND hwnd, const ControlCreateInfo& info) {
  GtkWidget* b = gtk_button_new();
  set_button_label(b, info.text);
  gtk_style_context_add_class(gtk_widget_get_style_context(b), "lumatap-button");
  if (is_default_style(info.style))
    gtk_style_context_add_class(gtk_widget_get_style_context(b), "lumatap-default");
  g_signal_connect(b, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     HWND h = static_cast<HWND>(data);
                     Window* w = find(h);
                     if (!w) return;
                     SendMessageA(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), BN_CLICKED),
                                  reinterpret_cast<LPARAM>(h));
                   }),
                   hwnd);
  return ControlParts{b, button_proc, b};
}

void set_static_icon(Window* w, HICON icon) {
  auto* s = static_cast<StaticState*>(w->control.get());
  if (!s || !GTK_IS_IMAGE(w->gtk->widget)) return;
  s->icon = icon;
  if (GdkPixbuf* p = icon ? pixbuf_for_icon(icon, 32) : nullptr) {
    gtk_image_set_from_pixbuf(GTK_IMAGE(w->gtk->widget), p);
    g_object_unref(p);
  } else {
    gtk_image_clear(GTK_IMAGE(w->gtk->widget));
  }
}

void set_static_text(Window* w) {
  if (!GTK_IS_LABEL(w->gtk->widget)) return;
  std::string utf8 = to_utf8(w->text);
  if (w->style & SS_NOPREFIX)
    gtk_label_set_text(GTK_LABEL(w->gtk->widget), utf8.c_str());
  else
    gtk_label_set_text_with_mnemonic(GTK_LABEL(w->gtk->widget), mnemonic_to_gtk(utf8).c_str());
}

LRESULT static_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  Window* w = find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcA(hwnd, msg, wparam, lparam);
      if ((w = find(hwnd))) set_static_text(w);
      return r;
    }
    case STM_SETICON: {
      auto* s = static_cast<StaticState*>(w->control.get());
      HICON old = s ? s->icon : nullptr;
      set_static_icon(w, reinterpret_cast<HICON>(wparam));
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON: {
      auto* s = static_cast<StaticState*>(w->control.get());
      return reinterpret_cast<LRESULT>(s ? s->icon : nullptr);
    }
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

ControlParts make_static(HWND hwnd, const ControlCreateInfo& info) {
  Window* w = find(hwnd);
  w->control = std::make_unique<StaticState>();
  DWORD type = info.style & SS_TYPEMASK;
  GtkWidget* widget;
  if (type == SS_ICON) {
    widget = gtk_image_new();
    gtk_widget_set_halign(widget, GTK_ALIGN_START);
    gtk_widget_set_valign(widget, GTK_ALIGN_START);
    w->gtk->widget = widget;
    HICON icon = nullptr;
    if (info.text.size() > 1 && info.text[0] == '#' && info.instance)
      icon = LoadIconA(info.instance, info.text.c_str());
    set_static_icon(w, icon);
  } else {
    widget = gtk_label_new(nullptr);
    w->gtk->widget = widget;
    set_static_text(w);
    gtk_label_set_line_wrap(GTK_LABEL(widget), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(widget), PANGO_WRAP_WORD_CHAR);
    float x = type == SS_CENTER ? 0.5f : type == SS_RIGHT ? 1.0f : 0.0f;
    gtk_label_set_xalign(GTK_LABEL(widget), x);
    gtk_label_set_yalign(GTK_LABEL(widget), (info.style & SS_CENTERIMAGE) ? 0.5f : 0.0f);
    gtk_label_set_justify(GTK_LABEL(widget), type == SS_CENTER  ? GTK_JUSTIFY_CENTER
                                             : type == SS_RIGHT ? GTK_JUSTIFY_RIGHT
                                                                : GTK_JUSTIFY_LEFT);
    gtk_style_context_add_class(gtk_widget_get_style_context(widget), "lumatap-static");
  }
  w->gtk->widget = nullptr;  // the layer fills it in when it places the control
  return ControlParts{widget, static_proc, nullptr};
}

}  // namespace

void set_button_default(HWND button, bool is_default) {
  Window* w = find(button);
  if (!w || !w->gtk->widget || !GTK_IS_BUTTON(w->gtk->widget)) return;
  w->style = (w->style & ~BS_TYPEMASK) | (is_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
  GtkStyleContext* c = gtk_widget_get_style_context(w->gtk->widget);
  if (is_default)
    gtk_style_context_add_class(c, "lumatap-default");
  else
    gtk_style_context_remove_class(c, "lumatap-default");
}

void register_builtin_classes() {
  static bool done = false;
  if (done) return;
  done = true;
  register_control_class("Button", make_button);
  register_control_class("Static", make_static);
  register_control_class("SysListView32", make_listview_control);
}

}  // namespace lumatap::win32::detail
