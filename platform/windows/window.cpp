// The handle table, window creation and destruction, window longs and the
// default window procedure.
#include <errno.h>
#include <strings.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "base/errors.h"
#include "text/text.h"
#include "windows/detail/window_internal.h"
#include "windows/gdi.h"

namespace lumatap::win32::detail {
namespace {

std::mutex table_mutex;
std::unordered_map<HWND, std::unique_ptr<Window>>& table() {
  static auto* t = new std::unordered_map<HWND, std::unique_ptr<Window>>;
  return *t;
}
std::atomic<ULONG_PTR> next_handle{0x10010};

Window* add_window() {
  auto w = std::make_unique<Window>();
  w->hwnd = reinterpret_cast<HWND>(next_handle.fetch_add(4));
  w->queue = current_queue();
  w->thread = std::this_thread::get_id();
  Window* raw = w.get();
  std::lock_guard lock(table_mutex);
  table()[raw->hwnd] = std::move(w);
  return raw;
}

void remove_window(HWND hwnd) {
  std::unique_ptr<Window> dead;
  std::lock_guard lock(table_mutex);
  auto it = table().find(hwnd);
  if (it == table().end()) return;
  dead = std::move(it->second);
  table().erase(it);
}

}  // namespace

Window* find(HWND hwnd) {
  if (!hwnd) return nullptr;
  std::lock_guard lock(table_mutex);
  auto it = table().find(hwnd);
  return it == table().end() ? nullptr : it->second.get();
}

std::shared_ptr<Queue> owner_queue(HWND hwnd) {
  std::lock_guard lock(table_mutex);
  auto it = table().find(hwnd);
  return it == table().end() ? nullptr : it->second->queue;
}

bool is_top(const Window* w) { return w && !(w->style & WS_CHILD); }

Window* top_of(HWND hwnd) {
  Window* w = find(hwnd);
  while (w && !is_top(w)) w = find(w->parent);
  return w;
}

std::string to_utf8(const std::string& ansi) { return lumatap::ansi_to_utf8(ansi); }
std::string from_utf8(const char* utf8) { return utf8 ? lumatap::utf8_to_ansi(utf8) : std::string(); }

std::string mnemonic_to_gtk(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      if (i + 1 < s.size() && s[i + 1] == '&') {
        out += '&';
        ++i;
      } else {
        out += '_';
      }
    } else if (s[i] == '_') {
      out += "__";
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string strip_mnemonic(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      if (i + 1 < s.size() && s[i + 1] == '&') {
        out += '&';
        ++i;
      }
    } else {
      out += s[i];
    }
  }
  return out;
}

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

int mul_div(int a, int b, int c) {
  if (c == 0) return -1;
  long long p = static_cast<long long>(a) * b;
  long long half = (c > 0 ? c : -c) / 2;
  bool negative = (p < 0) != (c < 0);
  long long ap = p < 0 ? -p : p;
  long long ac = c < 0 ? -c : c;
  long long q = (ap + half) / ac;
  return static_cast<int>(negative ? -q : q);
}

// --- top-level windows ------------------------------------------------------

namespace {

gboolean on_key(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  if (is_reinjecting() || is_returned_key(event)) return FALSE;
  HWND top = static_cast<HWND>(data);
  Window* w = find(top);
  if (!w) return FALSE;
  if (w->style & WS_DISABLED) return TRUE;
  HWND focus = hwnd_of_widget(gtk_window_get_focus(GTK_WINDOW(widget)));
  if (!focus || !IsChild(top, focus)) focus = top;
  MSG msg{};
  translate_key_event(focus, event, &msg);
  store_key_event(msg, event);
  post_to(w->queue, msg);
  return TRUE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  PostMessageA(static_cast<HWND>(data), WM_SYSCOMMAND, SC_CLOSE, 0);
  return TRUE;
}

thread_local HWND active_top = nullptr;

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  active_top = static_cast<HWND>(data);
  return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  HWND hwnd = static_cast<HWND>(data);
  Window* w = find(hwnd);
  if (!w || !(event->changed_mask & GDK_WINDOW_STATE_ICONIFIED)) return FALSE;
  bool iconic = event->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
  if (iconic != w->iconic) ShowWindow(hwnd, iconic ? SW_SHOWMINNOACTIVE : SW_RESTORE);
  return FALSE;
}

gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  Window* w = find(static_cast<HWND>(data));
  // Only a move the window manager does for us (a caption drag) changes the
  // position; otherwise our own rectangle is the truth.
  if (w && w->accept_wm_moves) {
    LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    w->rect.left = event->x;
    w->rect.top = event->y;
    w->rect.right = event->x + width;
    w->rect.bottom = event->y + height;
  }
  return FALSE;
}

gboolean on_client_draw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  if (GTK_IS_LAYOUT(widget) &&
      !gtk_cairo_should_draw_window(cr, gtk_layout_get_bin_window(GTK_LAYOUT(widget))))
    return FALSE;
  paint_client(static_cast<HWND>(data), cr);
  return FALSE;
}

gboolean on_caption_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  Window* w = find(static_cast<HWND>(data));
  if (!w || event->button != 1 || event->type != GDK_BUTTON_PRESS) return FALSE;
  if (w->style & WS_DISABLED) return TRUE;
  w->accept_wm_moves = true;
  gtk_window_begin_move_drag(GTK_WINDOW(w->widget), event->button, event->x_root, event->y_root, event->time);
  return TRUE;
}

void post_syscommand(GtkButton*, gpointer data, WPARAM command) {
  HWND hwnd = static_cast<HWND>(data);
  Window* w = find(hwnd);
  if (w && !(w->style & WS_DISABLED)) PostMessageA(hwnd, WM_SYSCOMMAND, command, 0);
}

GtkWidget* caption_button(const char* icon_name, const char* css_class) {
  GtkWidget* b = gtk_button_new();
  gtk_widget_set_can_focus(b, FALSE);
  gtk_style_context_add_class(gtk_widget_get_style_context(b), "lumatap-caption-button");
  gtk_style_context_add_class(gtk_widget_get_style_context(b), css_class);
  gtk_widget_set_valign(b, GTK_ALIGN_CENTER);
  GtkWidget* image = gtk_image_new_from_icon_name(icon_name, GTK_ICON_SIZE_MENU);
  gtk_image_set_pixel_size(GTK_IMAGE(image), 10);
  gtk_container_add(GTK_CONTAINER(b), image);
  return b;
}

constexpr int kCaptionHeight = 22;
int measured_caption_height = kCaptionHeight;

void build_caption(Window* w, GtkWidget* vbox) {
  HWND hwnd = w->hwnd;
  GtkWidget* ev = gtk_event_box_new();
  gtk_style_context_add_class(gtk_widget_get_style_context(ev), "lumatap-caption");
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
  gtk_container_add(GTK_CONTAINER(ev), box);
  if (w->style & WS_SYSMENU) {
    w->icon_button = gtk_button_new();
    gtk_widget_set_can_focus(w->icon_button, FALSE);
    gtk_button_set_relief(GTK_BUTTON(w->icon_button), GTK_RELIEF_NONE);
    gtk_style_context_add_class(gtk_widget_get_style_context(w->icon_button), "lumatap-caption-icon");
    w->icon_image = gtk_image_new_from_icon_name("application-x-executable", GTK_ICON_SIZE_MENU);
    gtk_image_set_pixel_size(GTK_IMAGE(w->icon_image), 16);
    gtk_container_add(GTK_CONTAINER(w->icon_button), w->icon_image);
    gtk_widget_set_valign(w->icon_button, GTK_ALIGN_CENTER);
    g_signal_connect(w->icon_button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                       HWND h = static_cast<HWND>(data);
                       Window* win = find(h);
                       if (win && !(win->style & WS_DISABLED)) popup_system_menu(h);
                     }),
                     hwnd);
    gtk_box_pack_start(GTK_BOX(box), w->icon_button, FALSE, FALSE, 0);
  }
  w->title_label = gtk_label_new(to_utf8(w->text).c_str());
  gtk_label_set_xalign(GTK_LABEL(w->title_label), 0.0f);
  gtk_label_set_ellipsize(GTK_LABEL(w->title_label), PANGO_ELLIPSIZE_END);
  gtk_label_set_max_width_chars(GTK_LABEL(w->title_label), 1);
  gtk_style_context_add_class(gtk_widget_get_style_context(w->title_label), "lumatap-caption-title");
  gtk_box_pack_start(GTK_BOX(box), w->title_label, TRUE, TRUE, 2);
  if (w->style & WS_SYSMENU) {
    w->close_button = caption_button("window-close-symbolic", "lumatap-close");
    g_signal_connect(w->close_button, "clicked",
                     G_CALLBACK(+[](GtkButton* b, gpointer d) { post_syscommand(b, d, SC_CLOSE); }), hwnd);
    gtk_box_pack_end(GTK_BOX(box), w->close_button, FALSE, FALSE, 2);
    if (w->style & WS_MAXIMIZEBOX) {
      GtkWidget* max = caption_button("window-maximize-symbolic", "lumatap-maximize");
      g_signal_connect(max, "clicked",
                       G_CALLBACK(+[](GtkButton* b, gpointer d) { post_syscommand(b, d, SC_MAXIMIZE); }),
                       hwnd);
      gtk_box_pack_end(GTK_BOX(box), max, FALSE, FALSE, 0);
    }
    if (w->style & WS_MINIMIZEBOX) {
      w->minimize_button = caption_button("window-minimize-symbolic", "lumatap-minimize");
      g_signal_connect(w->minimize_button, "clicked",
                       G_CALLBACK(+[](GtkButton* b, gpointer d) { post_syscommand(b, d, SC_MINIMIZE); }),
                       hwnd);
      gtk_box_pack_end(GTK_BOX(box), w->minimize_button, FALSE, FALSE, 0);
    }
  }
  g_signal_connect(ev, "button-press-event", G_CALLBACK(on_caption_press), hwnd);
  gtk_box_pack_start(GTK_BOX(vbox), ev, FALSE, FALSE, 0);
  int minimum = 0, natural = 0;
  gtk_widget_get_preferred_height(ev, &minimum, &natural);
  w->caption_h = std::max(kCaptionHeight, minimum);
  measured_caption_height = w->caption_h;
  gtk_widget_set_size_request(ev, -1, w->caption_h);
  w->caption = ev;
}

}  // namespace

}  // namespace lumatap::win32::detail

int lumatap::win32::caption_height() { return lumatap::win32::detail::measured_caption_height; }

namespace lumatap::win32::detail {

HWND active_window() {
  if (active_top && !find(active_top)) active_top = nullptr;
  return active_top;
}
void set_active_window(HWND hwnd) { active_top = hwnd; }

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
  if (!w || !w->geometry_queued) return G_SOURCE_REMOVE;
  w->geometry_queued = false;
  GdkWindow* own = gtk_widget_get_mapped(w->widget) ? gtk_widget_get_window(w->widget) : nullptr;
  if (!own) return G_SOURCE_REMOVE;
  int width = std::max<LONG>(1, w->rect.right - w->rect.left);
  int height = std::max<LONG>(1, w->rect.bottom - w->rect.top);
  if (width != gdk_window_get_width(own) || height != gdk_window_get_height(own)) {
    // A window manager holds a fixed-size window to its size hints: they
    // must allow the new size before the request reaches it.
    GdkGeometry hints{};
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    hints.win_gravity = gtk_window_get_gravity(GTK_WINDOW(w->widget));
    gdk_window_set_geometry_hints(
        own, &hints,
        static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE | GDK_HINT_WIN_GRAVITY));
  }
  gdk_window_move_resize(own, w->rect.left, w->rect.top, width, height);
  gdk_display_flush(gdk_window_get_display(own));
  return G_SOURCE_REMOVE;
}

}  // namespace

void apply_top_geometry(Window* w) {
  int width = std::max<LONG>(0, w->rect.right - w->rect.left);
  int height = std::max<LONG>(0, w->rect.bottom - w->rect.top);
  int client_h = std::max(0, height - w->caption_h);
  gtk_widget_set_size_request(w->client, width, client_h);
  gtk_layout_set_size(GTK_LAYOUT(w->client), width, client_h);
  // The size GTK asks for itself at its next layout stays the same as ours.
  gtk_window_resize(GTK_WINDOW(w->widget), std::max(1, width), std::max(1, height));
  if (!gtk_widget_get_mapped(w->widget)) {
    gtk_window_move(GTK_WINDOW(w->widget), w->rect.left, w->rect.top);
    return;
  }
  // Sent from the next round of the loop, so that a size and then a position
  // set in one go (a fit, then centring) reach the display together.
  if (!w->geometry_queued) {
    w->geometry_queued = true;
    g_idle_add_full(G_PRIORITY_HIGH, send_top_geometry, w->hwnd, nullptr);
  }
}

namespace {

// The platform always gives a program somewhere to show its windows; here a
// program that wants one and has no display says so and ends.
[[noreturn]] void exit_for_want_of_display() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* program = program_invocation_short_name;
  if ((display && *display) || (wayland && *wayland))
    std::fprintf(stderr, "%s: cannot open the display %s; is the graphical session still running?\n", program,
                 display && *display ? display : wayland);
  else
    std::fprintf(
        stderr,
        "%s: no display to show its window on (DISPLAY is not set); start it in a graphical session\n",
        program);
  std::exit(EXIT_FAILURE);
}

}  // namespace

HWND create_top(const std::string& class_name, const std::string& text, DWORD style, DWORD ex_style,
                RECT rect, HWND owner, HINSTANCE instance, WNDPROC proc, bool is_dialog, LPVOID param) {
  ensure_gtk();
  if (!gdk_display_get_default()) exit_for_want_of_display();
  ensure_theme();
  Window* w = add_window();
  HWND hwnd = w->hwnd;
  w->class_name = class_name;
  w->text = text;
  w->style = style & ~WS_VISIBLE;
  w->ex_style = ex_style;
  w->parent = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  w->instance = instance;
  w->proc = proc;
  w->is_dialog = is_dialog;
  w->rect = rect;

  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  w->widget = win;
  tag_widget(win, hwnd);
  gtk_window_set_decorated(GTK_WINDOW(win), FALSE);
  gtk_window_set_resizable(GTK_WINDOW(win), FALSE);
  gtk_window_set_title(GTK_WINDOW(win), to_utf8(text).c_str());
  gtk_style_context_add_class(gtk_widget_get_style_context(win), "lumatap-window");
  if (is_dialog) gtk_style_context_add_class(gtk_widget_get_style_context(win), "lumatap-dialog");
  if (Window* o = find(w->parent)) gtk_window_set_transient_for(GTK_WINDOW(win), GTK_WINDOW(o->widget));
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(win), !(ex_style & WS_EX_APPWINDOW) && w->parent);
  if (is_dialog) gtk_window_set_type_hint(GTK_WINDOW(win), GDK_WINDOW_TYPE_HINT_DIALOG);

  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(win), overlay);
  GtkWidget* vbox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(overlay), vbox);
  if ((style & WS_CAPTION) == WS_CAPTION) build_caption(w, vbox);
  w->client = gtk_layout_new(nullptr, nullptr);
  tag_widget(w->client, hwnd);
  gtk_style_context_add_class(gtk_widget_get_style_context(w->client), "lumatap-client");
  gtk_box_pack_start(GTK_BOX(vbox), w->client, TRUE, TRUE, 0);
  w->blocker = gtk_event_box_new();
  gtk_event_box_set_visible_window(GTK_EVENT_BOX(w->blocker), FALSE);
  gtk_event_box_set_above_child(GTK_EVENT_BOX(w->blocker), TRUE);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), w->blocker);
  gtk_widget_show_all(overlay);
  gtk_widget_set_visible(w->blocker, (style & WS_DISABLED) != 0);

  g_signal_connect(win, "key-press-event", G_CALLBACK(on_key), hwnd);
  g_signal_connect(win, "key-release-event", G_CALLBACK(on_key), hwnd);
  g_signal_connect(win, "delete-event", G_CALLBACK(on_delete), hwnd);
  g_signal_connect(win, "focus-in-event", G_CALLBACK(on_focus_in), hwnd);
  g_signal_connect(win, "window-state-event", G_CALLBACK(on_window_state), hwnd);
  g_signal_connect(win, "configure-event", G_CALLBACK(on_configure), hwnd);
  g_signal_connect(w->client, "draw", G_CALLBACK(on_client_draw), hwnd);
  apply_top_geometry(w);

  CREATESTRUCTA cs{param,
                   instance,
                   nullptr,
                   owner,
                   static_cast<int>(rect.bottom - rect.top),
                   static_cast<int>(rect.right - rect.left),
                   static_cast<int>(rect.top),
                   static_cast<int>(rect.left),
                   static_cast<LONG>(style),
                   nullptr,
                   class_name.c_str(),
                   ex_style};
  cs.lpszName = text.c_str();
  if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (style & WS_VISIBLE && find(hwnd)) ShowWindow(hwnd, SW_SHOW);
  return find(hwnd) ? hwnd : nullptr;
}

HWND create_child(HWND parent_hwnd, const ChildWindowDesc& desc) {
  Window* parent = find(parent_hwnd);
  if (!parent || !parent->client) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  const ClassEntry* entry = find_class(desc.class_name);
  if (!entry) {
    SetLastError(1407);  // ERROR_CANNOT_FIND_WND_CLASS
    return nullptr;
  }
  Window* w = add_window();
  HWND hwnd = w->hwnd;
  w->class_name = entry->name;
  w->text = desc.text;
  w->style = desc.style | WS_CHILD;
  w->ex_style = desc.ex_style;
  w->id = desc.id;
  w->parent = parent_hwnd;
  w->instance = desc.instance;
  w->rect = desc.rect;
  GtkWidget* widget = nullptr;
  if (entry->factory) {
    ControlCreateInfo info;
    info.parent = parent_hwnd;
    info.id = static_cast<int>(desc.id);
    info.rect = desc.rect;
    info.style = w->style;
    info.ex_style = desc.ex_style;
    info.text = desc.text;
    info.instance = desc.instance;
    info.creation_data = desc.creation_data;
    info.init = desc.init;
    if (desc.title_ordinal >= 0) info.text = "#" + std::to_string(desc.title_ordinal);
    ControlParts parts = entry->factory(hwnd, info);
    w = find(hwnd);
    if (!w) return nullptr;
    if (!parts.widget) {
      remove_window(hwnd);
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    widget = parts.widget;
    w->proc = parts.proc ? parts.proc : DefWindowProcA;
    w->focus_widget = parts.focus ? parts.focus : parts.widget;
  } else {
    widget = gtk_layout_new(nullptr, nullptr);
    gtk_widget_set_can_focus(widget, TRUE);
    w->client = widget;
    w->focus_widget = widget;
    w->proc = entry->proc;
    g_signal_connect(widget, "draw", G_CALLBACK(on_client_draw), hwnd);
  }
  w->widget = widget;
  tag_widget(widget, hwnd);
  tag_widget(w->focus_widget, hwnd);
  int width = std::max<LONG>(0, desc.rect.right - desc.rect.left);
  int height = std::max<LONG>(0, desc.rect.bottom - desc.rect.top);
  gtk_widget_set_size_request(widget, width, height);
  if (GTK_IS_LAYOUT(widget)) gtk_layout_set_size(GTK_LAYOUT(widget), width, height);
  gtk_layout_put(GTK_LAYOUT(parent->client), widget, desc.rect.left, desc.rect.top);
  gtk_widget_show_all(widget);
  if (!(desc.style & WS_VISIBLE)) gtk_widget_hide(widget);
  if (desc.style & WS_DISABLED) gtk_widget_set_sensitive(widget, FALSE);
  parent->children.push_back(hwnd);

  CREATESTRUCTA cs{desc.param,
                   desc.instance,
                   reinterpret_cast<HMENU>(desc.id),
                   parent_hwnd,
                   height,
                   width,
                   static_cast<int>(desc.rect.top),
                   static_cast<int>(desc.rect.left),
                   static_cast<LONG>(w->style),
                   desc.text.c_str(),
                   desc.class_name.c_str(),
                   desc.ex_style};
  if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  return find(hwnd) ? hwnd : nullptr;
}

}  // namespace lumatap::win32::detail

using namespace lumatap::win32::detail;

// --- classes ------------------------------------------------------------------

namespace {

struct RegisteredClasses {
  std::mutex mutex;
  std::vector<ClassEntry> classes;
};
RegisteredClasses& registered() {
  static auto* r = new RegisteredClasses;
  return *r;
}

ATOM next_atom = 0xC000;

}  // namespace

namespace lumatap::win32 {

void register_control_class(const std::string& name, ControlFactory factory) {
  auto& r = registered();
  std::lock_guard lock(r.mutex);
  for (auto& c : r.classes) {
    if (strcasecmp(c.name.c_str(), name.c_str()) == 0) {
      c.factory = std::move(factory);
      c.proc = nullptr;
      return;
    }
  }
  r.classes.push_back(ClassEntry{name, std::move(factory), nullptr, nullptr, nullptr});
}

void unregister_control_class(const std::string& name) {
  auto& r = registered();
  std::lock_guard lock(r.mutex);
  std::erase_if(r.classes,
                [&](const ClassEntry& c) { return strcasecmp(c.name.c_str(), name.c_str()) == 0; });
}

}  // namespace lumatap::win32

namespace lumatap::win32::detail {

const ClassEntry* find_class(const std::string& name) {
  register_builtin_classes();
  auto& r = registered();
  std::lock_guard lock(r.mutex);
  for (auto& c : r.classes)
    if (strcasecmp(c.name.c_str(), name.c_str()) == 0) return &c;
  return nullptr;
}

}  // namespace lumatap::win32::detail

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (find_class(wc->lpszClassName)) {
    SetLastError(1410);  // ERROR_CLASS_ALREADY_EXISTS
    return 0;
  }
  auto& r = registered();
  std::lock_guard lock(r.mutex);
  r.classes.push_back(ClassEntry{wc->lpszClassName, nullptr, wc->lpfnWndProc, wc->hbrBackground, wc->hIcon});
  return next_atom++;
}

BOOL UnregisterClassA(LPCSTR class_name, HINSTANCE) {
  if (!class_name || IS_INTRESOURCE(class_name)) return FALSE;
  auto& r = registered();
  std::lock_guard lock(r.mutex);
  auto before = r.classes.size();
  std::erase_if(r.classes,
                [&](const ClassEntry& c) { return c.proc && strcasecmp(c.name.c_str(), class_name) == 0; });
  return r.classes.size() != before;
}

HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu_or_id, HINSTANCE instance, LPVOID param) {
  if (!class_name || IS_INTRESOURCE(class_name)) {
    SetLastError(1407);
    return nullptr;
  }
  std::string text = window_name ? window_name : "";
  if (style & WS_CHILD) {
    ChildWindowDesc desc;
    desc.class_name = class_name;
    desc.text = text;
    desc.style = style;
    desc.ex_style = ex_style;
    desc.rect = RECT{x, y, x + width, y + height};
    desc.id = reinterpret_cast<UINT_PTR>(menu_or_id);
    desc.instance = instance;
    desc.param = param;
    return create_child(parent, desc);
  }
  const ClassEntry* entry = find_class(class_name);
  if (!entry || !entry->proc) {
    SetLastError(1407);
    return nullptr;
  }
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = 400;
    height = 300;
  }
  HWND hwnd = create_top(entry->name, text, style, ex_style, RECT{x, y, x + width, y + height}, parent,
                         instance, entry->proc, false, param);
  if (hwnd && entry->icon) SendMessageA(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(entry->icon));
  return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->destroying) return TRUE;
  w->destroying = true;
  if (is_top(w)) {
    // Owned windows go first, as the platform does.
    std::vector<HWND> owned;
    {
      std::lock_guard lock(table_mutex);
      for (auto& [h, other] : table())
        if (is_top(other.get()) && other->parent == hwnd) owned.push_back(h);
    }
    for (HWND o : owned) DestroyWindow(o);
  }
  if (is_top(find(hwnd)) && active_window() == hwnd) set_active_window(nullptr);
  ShowWindow(hwnd, SW_HIDE);
  SendMessageA(hwnd, WM_DESTROY, 0, 0);
  if ((w = find(hwnd))) {
    std::vector<HWND> children = w->children;
    for (HWND c : children) DestroyWindow(c);
  }
  SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
  w = find(hwnd);
  if (!w) return TRUE;
  if (!is_top(w)) {
    if (Window* p = find(w->parent)) std::erase(p->children, hwnd);
  }
  if (w->system_menu) destroy_menu_handle(w->system_menu);
  GtkWidget* widget = w->widget;
  remove_window(hwnd);
  if (widget) gtk_widget_destroy(widget);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return find(hwnd) != nullptr; }

BOOL IsChild(HWND parent, HWND hwnd) {
  Window* w = find(hwnd);
  while (w && !is_top(w)) {
    if (w->parent == parent) return TRUE;
    w = find(w->parent);
  }
  return FALSE;
}

HWND GetParent(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return nullptr;
  if (!is_top(w)) return w->parent;
  return (w->style & WS_POPUP) ? w->parent : nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  Window* w = find(hwnd);
  if (!w) return nullptr;
  if (flags == GA_PARENT) return is_top(w) ? nullptr : w->parent;
  Window* top = top_of(hwnd);
  if (!top) return nullptr;
  if (flags == GA_ROOTOWNER) {
    while (find(top->parent)) top = find(top->parent);
  }
  return top->hwnd;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  Window* w = find(hwnd);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_OWNER) return is_top(w) ? w->parent : nullptr;
  if ((cmd == GW_HWNDNEXT || cmd == GW_HWNDPREV) && !is_top(w)) {
    Window* p = find(w->parent);
    if (!p) return nullptr;
    auto it = std::find(p->children.begin(), p->children.end(), hwnd);
    if (it == p->children.end()) return nullptr;
    if (cmd == GW_HWNDNEXT) return (it + 1 == p->children.end()) ? nullptr : *(it + 1);
    return it == p->children.begin() ? nullptr : *(it - 1);
  }
  return nullptr;
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
  Window* w = find(hwnd);
  if (!w || !buffer || size <= 0) return 0;
  int n = std::min<int>(size - 1, static_cast<int>(w->class_name.size()));
  std::memcpy(buffer, w->class_name.data(), n);
  buffer[n] = 0;
  return n;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  Window* w = find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(w->parent);
    case GWLP_ID:
      return static_cast<LONG_PTR>(w->id);
    case GWL_STYLE:
      return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(w->ex_style);
    case GWLP_USERDATA:
      return w->user_data;
    case DWLP_MSGRESULT:
    case DWLP_DLGPROC:
    case DWLP_USER:
      if (w->is_dialog) return w->dialog_longs[index / 8];
      break;
  }
  SetLastError(1413);  // ERROR_INVALID_INDEX
  return 0;
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  Window* w = find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR old = GetWindowLongPtrA(hwnd, index);
  switch (index) {
    case GWLP_WNDPROC:
      if (value) w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE:
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_ID:
      w->id = static_cast<UINT_PTR>(value);
      return old;
    case GWL_STYLE:
      w->style = (static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_DISABLED | WS_CHILD)) |
                 (w->style & (WS_VISIBLE | WS_DISABLED | WS_CHILD));
      return old;
    case GWL_EXSTYLE:
      w->ex_style = static_cast<DWORD>(value);
      return old;
    case GWLP_USERDATA:
      w->user_data = value;
      return old;
    case DWLP_MSGRESULT:
    case DWLP_DLGPROC:
    case DWLP_USER:
      if (w->is_dialog) {
        w->dialog_longs[index / 8] = value;
        return old;
      }
      break;
  }
  SetLastError(1413);
  return 0;
}

LONG GetWindowLongA(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrA(hwnd, index)); }

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  return proc ? proc(hwnd, msg, wparam, lparam) : 0;
}

namespace {

void set_caption_icon(Window* w) {
  if (!w->widget || !is_top(w)) return;
  GList* list = nullptr;
  for (HICON icon : {w->icon_small, w->icon_big}) {
    if (!icon) continue;
    for (int size : {16, 32, 48}) {
      if (icon == w->icon_small && size != 16) continue;
      if (GdkPixbuf* p = pixbuf_for_icon(icon, size)) list = g_list_append(list, p);
    }
  }
  gtk_window_set_icon_list(GTK_WINDOW(w->widget), list);
  g_list_free_full(list, g_object_unref);
  if (w->icon_image) {
    HICON small = w->icon_small ? w->icon_small : w->icon_big;
    if (GdkPixbuf* p = small ? pixbuf_for_icon(small, 16) : nullptr) {
      gtk_image_set_from_pixbuf(GTK_IMAGE(w->icon_image), p);
      g_object_unref(p);
    } else {
      gtk_image_set_from_icon_name(GTK_IMAGE(w->icon_image), "application-x-executable", GTK_ICON_SIZE_MENU);
    }
  }
}

}  // namespace

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  Window* w = find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_SETTEXT: {
      w->text = lparam ? reinterpret_cast<LPCSTR>(lparam) : "";
      if (is_top(w)) {
        std::string utf8 = to_utf8(w->text);
        gtk_window_set_title(GTK_WINDOW(w->widget), utf8.c_str());
        if (w->title_label) gtk_label_set_text(GTK_LABEL(w->title_label), utf8.c_str());
      }
      return TRUE;
    }
    case WM_GETTEXT: {
      if (!lparam || wparam == 0) return 0;
      size_t n = std::min<size_t>(wparam - 1, w->text.size());
      std::memcpy(reinterpret_cast<char*>(lparam), w->text.data(), n);
      reinterpret_cast<char*>(lparam)[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      switch (wparam & 0xFFF0) {
        case SC_CLOSE:
          SendMessageA(hwnd, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          break;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          break;
        case SC_MOVE:
          if (is_top(w) && w->widget) {
            GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
            GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
            if (pointer) {
              int x = 0, y = 0;
              gdk_device_get_position(pointer, nullptr, &x, &y);
              w->accept_wm_moves = true;
              gtk_window_begin_move_drag(GTK_WINDOW(w->widget), 1, x, y, GDK_CURRENT_TIME);
            }
          }
          break;
        case SC_KEYMENU:
          if (lparam == ' ') popup_system_menu(GetAncestor(hwnd, GA_ROOT));
          break;
        default:  // SC_SIZE and SC_MAXIMIZE: the layer's windows have a fixed size
          break;
      }
      return 0;
    case WM_SETICON: {
      if (!is_top(w)) return 0;
      HICON old = wparam == ICON_BIG ? w->icon_big : w->icon_small;
      (wparam == ICON_BIG ? w->icon_big : w->icon_small) = reinterpret_cast<HICON>(lparam);
      set_caption_icon(w);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON:
      return reinterpret_cast<LRESULT>(wparam == ICON_BIG ? w->icon_big : w->icon_small);
    case WM_ICONERASEBKGND: {
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wparam), &r, GetSysColorBrush(COLOR_BTNFACE));
      return TRUE;
    }
    case WM_ERASEBKGND:
      return TRUE;  // the theme paints the background
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
      if (msg == WM_SYSKEYDOWN && (lparam & (1 << 29))) {
        if (wparam == VK_F4) {
          PostMessageA(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
          return 0;
        }
        if (wparam == VK_SPACE) {
          SendMessageA(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, ' ');
          return 0;
        }
      }
      const MSG* current = current_dispatch();
      if (current && current->hwnd == hwnd && current->message == msg) reinject_key(*current);
      return 0;
    }
    default:
      return 0;
  }
}
