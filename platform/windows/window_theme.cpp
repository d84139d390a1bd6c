// GTK start-up and the classic look of the layer's windows: 3-D face grey,
// a dark blue caption with white text, bevelled buttons and sunken lists, in
// an 8-point sans-serif face close to the platform's dialog font.
#include "windows/detail/window_realisation.h"

namespace lumatap::win32::detail {

namespace {

// Each selector hangs on a lumatap- class, so a widget gets this look only once its style context
// carries that class; a class renamed here must be renamed where it is added. Border colours run
// top, right, bottom, left: white, dark, dark, white looks raised, as on buttons, while grey,
// white, white, grey looks sunken, as on lists and entries. The zero minimum sizes lift the
// theme's own minimums so that small controls can keep their size. Menus repeat the font because
// they pop up in toplevels of their own, outside .lumatap-window.
constexpr const char* kCss = R"css(
.lumatap-window, .lumatap-window .lumatap-client {
  background-color: #d4d0c8;
  color: #000000;
}
.lumatap-window, .lumatap-window * {
  font-family: "Liberation Sans", "DejaVu Sans", sans-serif;
  font-size: 8pt;
}
.lumatap-window {
  border: none;
  box-shadow: none;
}
.lumatap-caption {
  background-image: linear-gradient(to right, #0a246a, #a6caf0);
  min-height: 0;
  padding: 0 2px;
}
.lumatap-caption-title {
  color: #ffffff;
  font-weight: bold;
}
.lumatap-window:backdrop .lumatap-caption {
  background-image: linear-gradient(to right, #808080, #c0c0c0);
}
.lumatap-window:backdrop .lumatap-caption-title {
  color: #d4d0c8;
}
button.lumatap-caption-icon {
  min-height: 0;
  min-width: 0;
  padding: 0;
  margin: 0;
  border: none;
  background: none;
  box-shadow: none;
}
button.lumatap-caption-button {
  min-height: 0;
  min-width: 0;
  padding: 1px 2px;
  margin: 0;
  border-width: 1px;
  border-style: solid;
  border-color: #ffffff #404040 #404040 #ffffff;
  border-radius: 0;
  background-image: none;
  background-color: #d4d0c8;
  box-shadow: inset -1px -1px #808080;
  color: #000000;
  -gtk-icon-shadow: none;
}
button.lumatap-button {
  min-height: 0;
  min-width: 0;
  padding: 0 4px;
  margin: 0;
  border-width: 1px;
  border-style: solid;
  border-color: #ffffff #404040 #404040 #ffffff;
  border-radius: 0;
  background-image: none;
  background-color: #d4d0c8;
  box-shadow: inset -1px -1px #808080, inset 1px 1px #e8e6e2;
  color: #000000;
  text-shadow: none;
  outline-offset: -4px;
  outline-color: #000000;
  outline-style: dotted;
  outline-width: 1px;
}
button.lumatap-button.lumatap-default {
  border-color: #000000;
  box-shadow: inset 1px 1px #ffffff, inset -1px -1px #404040, inset -2px -2px #808080;
}
button.lumatap-button:active {
  border-color: #000000;
  box-shadow: inset 1px 1px #808080;
  background-color: #d4d0c8;
}
button.lumatap-button:disabled label {
  color: #808080;
  text-shadow: 1px 1px #ffffff;
}
button.lumatap-button label {
  padding: 0;
}
.lumatap-static {
  padding: 0;
  min-height: 0;
}
scrolledwindow.lumatap-listview {
  background-color: #ffffff;
}
scrolledwindow.lumatap-listview.lumatap-border {
  border-width: 2px;
  border-style: solid;
  border-color: #808080 #ffffff #ffffff #808080;
  box-shadow: inset 1px 1px #404040, inset -1px -1px #d4d0c8;
}
scrolledwindow.lumatap-listview > undershoot,
scrolledwindow.lumatap-listview > overshoot {
  background: none;
}
treeview.lumatap-listview-view {
  background-color: #ffffff;
  color: #000000;
}
treeview.lumatap-listview-view:selected {
  background-color: #0a246a;
  color: #ffffff;
}
treeview.lumatap-listview-view header button {
  min-height: 0;
  padding: 0 4px;
  border-width: 1px;
  border-style: solid;
  border-color: #ffffff #404040 #404040 #ffffff;
  border-radius: 0;
  background-image: none;
  background-color: #d4d0c8;
  box-shadow: inset -1px -1px #808080;
  color: #000000;
}
entry.lumatap-edit {
  min-height: 0;
  padding: 0 2px;
  border-width: 2px;
  border-style: solid;
  border-color: #808080 #ffffff #ffffff #808080;
  border-radius: 0;
  background-color: #ffffff;
  box-shadow: none;
}
menu.lumatap-menu, .lumatap-menu menuitem {
  font-family: "Liberation Sans", "DejaVu Sans", sans-serif;
  font-size: 8pt;
}
menu.lumatap-menu {
  background-color: #d4d0c8;
  border-width: 1px;
  border-style: solid;
  border-color: #ffffff #404040 #404040 #ffffff;
  padding: 2px;
}
.lumatap-menu menuitem {
  min-height: 17px;
  padding: 0 16px;
  color: #000000;
}
.lumatap-menu menuitem:hover {
  background-color: #0a246a;
  color: #ffffff;
}
.lumatap-menu menuitem:hover label {
  color: #ffffff;
}
.lumatap-menu menuitem:disabled label {
  color: #808080;
  text-shadow: 1px 1px #ffffff;
}
)css";

}  // namespace

void ensure_gtk() {
  static bool done = false;
  if (done) return;
  // Set before the attempt and not from its result, so a failed start, say without a display, is
  // not tried again.
  done = true;
  // Unlike gtk_init, this returns when no display can be opened instead of ending the program, so
  // code that shows no window can go on.
  gtk_init_check(nullptr, nullptr);
}

// Styles the default screen once; adding a provider on each call would pile up copies of the same
// rules.
void ensure_theme() {
  static GdkScreen* styled = nullptr;
  GdkScreen* screen = gdk_screen_get_default();
  // With no screen yet, nothing is recorded, so a later call can still style it; a different
  // default screen gets a provider of its own.
  if (!screen || screen == styled) return;
  styled = screen;
  GtkCssProvider* provider = gtk_css_provider_new();
  // Length -1 makes GTK read the text up to its terminating zero.
  gtk_css_provider_load_from_data(provider, kCss, -1, nullptr);
  // Application priority ranks above the desktop theme and the user's settings, but below the
  // user's own style sheet.
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The screen holds its own reference, so the rules stay in force after ours is dropped.
  g_object_unref(provider);
}

}  // namespace lumatap::win32::detail
