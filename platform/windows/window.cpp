// The handle table, window creation and destruction and the default window
// procedure.
#include <errno.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "base/errors.h"
#include "windows/detail/dialog_state.h"
#include "windows/detail/widget_text.h"
#include "windows/detail/window_caption.h"
#include "windows/detail/window_realisation.h"
#include "windows/gdi.h"

namespace lumatap::win32::detail {

Window::Window() : gtk(std::make_unique<Realisation>()) {}
Window::~Window() = default;

namespace {

std::mutex table_mutex;
// The map is allocated once and not freed, so no Window is destroyed by static destruction at
// exit, when GTK or other globals may already be gone.
std::unordered_map<HWND, std::unique_ptr<Window>>& table() {
  static auto* t = new std::unordered_map<HWND, std::unique_ptr<Window>>;
  return *t;
}
// fetch_add returns the old value, so the first window gets 0x10010 and the next 0x10014. Numbers
// of destroyed windows are not handed out again, which keeps a stale handle from finding a newer
// window.
std::atomic<ULONG_PTR> next_handle{0x10010};

// Ties the new window to the calling thread and its queue. The map owns the Window; the returned
// pointer stays good while other entries come and go, until remove_window is called for its
// handle.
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
  // Declared before the lock, so it is destroyed after it: the Window's destructor runs with
  // table_mutex already released and may itself look up handles.
  std::unique_ptr<Window> dead;
  std::lock_guard lock(table_mutex);
  auto it = table().find(hwnd);
  if (it == table().end()) return;
  dead = std::move(it->second);
  table().erase(it);
}

}  // namespace

// The lock covers the lookup alone, and the pointer is good until remove_window runs for the
// handle. Sending a message can end in DestroyWindow, so callers look the handle up again
// afterwards instead of keeping the pointer.
Window* find(HWND hwnd) {
  if (!hwnd) return nullptr;
  std::lock_guard lock(table_mutex);
  auto it = table().find(hwnd);
  return it == table().end() ? nullptr : it->second.get();
}

// Copies the shared pointer under the lock, so the caller's queue stays alive even if the window
// is removed straight afterwards.
std::shared_ptr<Queue> owner_queue(HWND hwnd) {
  std::lock_guard lock(table_mutex);
  auto it = table().find(hwnd);
  return it == table().end() ? nullptr : it->second->queue;
}

bool is_top(const Window* w) { return w && !(w->style & WS_CHILD); }

// Climbs the parent handles until it meets a window without WS_CHILD. The result is null if the
// handle, or a parent on the way up, no longer exists.
Window* top_of(HWND hwnd) {
  Window* w = find(hwnd);
  while (w && !is_top(w)) w = find(w->parent);
  return w;
}

// --- top-level windows ------------------------------------------------------

namespace {

// Turns a GTK key event into a posted message and returns TRUE, so GTK does not deliver it yet.
// When the message is dispatched and reaches DefWindowProcA, reinject_key sends the key round
// again, and the first test lets it through to the widget. Without that test the key would be
// queued over and over. A disabled window swallows its keys, and the top-level window gets them
// when no child holds the focus.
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

// TRUE stops GTK from destroying the widget itself. The request travels as SC_CLOSE, then
// WM_CLOSE, so the window procedure can decline it.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  PostMessageA(static_cast<HWND>(data), WM_SYSCOMMAND, SC_CLOSE, 0);
  return TRUE;
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  set_active_window(static_cast<HWND>(data));
  return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  HWND hwnd = static_cast<HWND>(data);
  Window* w = find(hwnd);
  if (!w || !(event->changed_mask & GDK_WINDOW_STATE_ICONIFIED)) return FALSE;
  bool iconic = event->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
  // Acts only when the window manager's state differs from the recorded one, so a change that is
  // already recorded does not lead to another ShowWindow.
  if (iconic != w->iconic) ShowWindow(hwnd, iconic ? SW_SHOWMINNOACTIVE : SW_RESTORE);
  return FALSE;
}

gboolean on_client_draw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  // A GtkLayout has a bin window besides its own, and the draw signal may concern either. Painting
  // is limited to the bin window, where the contents lie. Returning FALSE lets GTK go on to draw
  // the child widgets over it.
  if (GTK_IS_LAYOUT(widget) &&
      !gtk_cairo_should_draw_window(cr, gtk_layout_get_bin_window(GTK_LAYOUT(widget))))
    return FALSE;
  paint_client(static_cast<HWND>(data), cr);
  return FALSE;
}

// A control's text from a template may be an ordinal: the control gets it as
// "#n", the form resource names take.
std::string control_text(const ChildWindowDesc& desc) {
  // A negative ordinal means there is none. Ordinal 0 counts as one and gives "#0".
  if (desc.title_ordinal < 0) return desc.text;
  std::string text = "#";
  text += std::to_string(desc.title_ordinal);
  return text;
}

// The platform always gives a program somewhere to show its windows; here a
// program that wants one and has no display says so and ends.
[[noreturn]] void exit_for_want_of_display() {
  // A variable that is set but empty counts as unset. When both have a value, the message names
  // DISPLAY.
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

// Builds the widgets, connects the signals and sets the geometry before sending WM_CREATE, so the
// procedure can already add children to the client area. Returns null when WM_CREATE answers -1,
// or when the window was destroyed while being created or shown.
HWND create_top(const std::string& class_name, const std::string& text, DWORD style, DWORD ex_style,
                RECT rect, HWND owner, HINSTANCE instance, WNDPROC proc, bool is_dialog, LPVOID param) {
  ensure_gtk();
  if (!gdk_display_get_default()) exit_for_want_of_display();
  ensure_theme();
  Window* w = add_window();
  HWND hwnd = w->hwnd;
  w->class_name = class_name;
  w->text = text;
  // Nothing is on the screen until ShowWindow at the end, so the recorded style starts without
  // WS_VISIBLE. The caller's own style still decides whether to show the window and is what
  // WM_CREATE sees.
  w->style = style & ~WS_VISIBLE;
  w->ex_style = ex_style;
  // The owner passed in may be a child control. Storing its root lets DestroyWindow find owned
  // windows by comparing this field with a top-level handle.
  w->parent = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  w->instance = instance;
  w->proc = proc;
  if (is_dialog) w->dialog = std::make_unique<DialogState>();
  w->rect = rect;

  Realisation& g = *w->gtk;
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g.widget = win;
  tag_widget(win, hwnd);
  gtk_window_set_decorated(GTK_WINDOW(win), FALSE);
  gtk_window_set_resizable(GTK_WINDOW(win), FALSE);
  gtk_window_set_title(GTK_WINDOW(win), to_utf8(text).c_str());
  gtk_style_context_add_class(gtk_widget_get_style_context(win), "lumatap-window");
  if (is_dialog) gtk_style_context_add_class(gtk_widget_get_style_context(win), "lumatap-dialog");
  if (Window* o = find(w->parent)) gtk_window_set_transient_for(GTK_WINDOW(win), GTK_WINDOW(o->gtk->widget));
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(win), !(ex_style & WS_EX_APPWINDOW) && w->parent);
  if (is_dialog) gtk_window_set_type_hint(GTK_WINDOW(win), GDK_WINDOW_TYPE_HINT_DIALOG);

  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(win), overlay);
  GtkWidget* vbox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(overlay), vbox);
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared: WS_BORDER
  // alone, 0x00800000, gets no caption bar.
  if ((style & WS_CAPTION) == WS_CAPTION) build_caption(w, vbox);
  g.client = gtk_layout_new(nullptr, nullptr);
  tag_widget(g.client, hwnd);
  gtk_style_context_add_class(gtk_widget_get_style_context(g.client), "lumatap-client");
  gtk_box_pack_start(GTK_BOX(vbox), g.client, TRUE, TRUE, 0);
  // An invisible event box laid over both caption and client area. While shown it takes the
  // pointer input meant for the widgets beneath, which is how a disabled window ignores the mouse.
  // Its visibility is set after gtk_widget_show_all, which would otherwise turn it on for every
  // window.
  g.blocker = gtk_event_box_new();
  gtk_event_box_set_visible_window(GTK_EVENT_BOX(g.blocker), FALSE);
  gtk_event_box_set_above_child(GTK_EVENT_BOX(g.blocker), TRUE);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), g.blocker);
  gtk_widget_show_all(overlay);
  gtk_widget_set_visible(g.blocker, (style & WS_DISABLED) != 0);

  // The handlers receive the handle, not the Window pointer, so a signal that arrives after the
  // window is gone fails its lookup instead of touching freed memory.
  g_signal_connect(win, "key-press-event", G_CALLBACK(on_key), hwnd);
  g_signal_connect(win, "key-release-event", G_CALLBACK(on_key), hwnd);
  g_signal_connect(win, "delete-event", G_CALLBACK(on_delete), hwnd);
  g_signal_connect(win, "focus-in-event", G_CALLBACK(on_focus_in), hwnd);
  g_signal_connect(win, "window-state-event", G_CALLBACK(on_window_state), hwnd);
  follow_wm_moves(w);
  g_signal_connect(g.client, "draw", G_CALLBACK(on_client_draw), hwnd);
  apply_top_geometry(w);

  // The fields run height, width, y, x, in that order. The string pointers refer to the caller's
  // strings, so a procedure that wants to keep the text must copy it.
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
  // WM_CREATE may have destroyed the window without returning -1, so the handle is checked before
  // showing it, and again afterwards because ShowWindow can run program code too.
  if (style & WS_VISIBLE && find(hwnd)) ShowWindow(hwnd, SW_SHOW);
  return find(hwnd) ? hwnd : nullptr;
}

// Makes either a control, through the class's factory, or a plain window with the class's own
// procedure. The widget is placed in the parent's client layout, so a parent without one is
// refused.
HWND create_child(HWND parent_hwnd, const ChildWindowDesc& desc) {
  Window* parent = find(parent_hwnd);
  if (!parent || !parent->gtk->client) {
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
    info.text = control_text(desc);
    info.instance = desc.instance;
    info.creation_data = desc.creation_data;
    info.init = desc.init;
    ControlParts parts = entry->factory(hwnd, info);
    // The factory is outside code that may have removed the window, so the earlier pointer is not
    // trusted.
    w = find(hwnd);
    if (!w) return nullptr;
    // No WM_CREATE has been sent from here and no widget exists, so dropping the table entry is
    // enough; DestroyWindow would send destruction messages.
    if (!parts.widget) {
      remove_window(hwnd);
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    widget = parts.widget;
    w->proc = parts.proc ? parts.proc : DefWindowProcA;
    w->gtk->focus_widget = parts.focus ? parts.focus : parts.widget;
  } else {
    // One layout serves as widget, client area and focus target, so a window of such a class can
    // hold children of its own.
    widget = gtk_layout_new(nullptr, nullptr);
    gtk_widget_set_can_focus(widget, TRUE);
    w->gtk->client = widget;
    w->gtk->focus_widget = widget;
    w->proc = entry->proc;
    g_signal_connect(widget, "draw", G_CALLBACK(on_client_draw), hwnd);
  }
  w->gtk->widget = widget;
  tag_widget(widget, hwnd);
  // The focus may sit on an inner widget, which therefore carries the handle as well; on_key maps
  // the focused widget back to a window.
  tag_widget(w->gtk->focus_widget, hwnd);
  // An inverted rectangle gives size 0: left 10 and right 4 would be -6, which is no valid size
  // request.
  int width = std::max<LONG>(0, desc.rect.right - desc.rect.left);
  int height = std::max<LONG>(0, desc.rect.bottom - desc.rect.top);
  gtk_widget_set_size_request(widget, width, height);
  if (GTK_IS_LAYOUT(widget)) gtk_layout_set_size(GTK_LAYOUT(widget), width, height);
  gtk_layout_put(GTK_LAYOUT(parent->gtk->client), widget, desc.rect.left, desc.rect.top);
  gtk_widget_show_all(widget);
  // Hiding the outer widget after showing everything leaves the inner ones marked visible, so
  // showing the outer one later reveals the whole control.
  if (!(desc.style & WS_VISIBLE)) gtk_widget_hide(widget);
  if (desc.style & WS_DISABLED) gtk_widget_set_sensitive(widget, FALSE);
  // Listed before WM_CREATE, so that a failure there lets DestroyWindow take the entry out again
  // in the usual way.
  parent->children.push_back(hwnd);

  // For a child the menu field carries the control's id. The size is the clamped one and the style
  // includes WS_CHILD.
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

HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu_or_id, HINSTANCE instance, LPVOID param) {
  // Class names given as a small number in place of a string are refused, since the pointer could
  // not be read as text.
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
  // A class without a window procedure can be created as a child through its factory, but not as a
  // top-level window.
  if (!entry || !entry->proc) {
    SetLastError(1407);
    return nullptr;
  }
  // The default in x also replaces y, and the default in width also replaces height, whatever the
  // caller passed for them.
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

// Tears down in a fixed order: owned windows, hiding, WM_DESTROY, children, WM_NCDESTROY, then the
// table entry and the widget. A parent thus hears WM_DESTROY while its children still exist, and
// WM_NCDESTROY once they have been destroyed.
BOOL DestroyWindow(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // A procedure may call DestroyWindow again while handling these messages; the nested call
  // returns at once and the outer one finishes the work.
  if (w->destroying) return TRUE;
  w->destroying = true;
  if (is_top(w)) {
    // Owned windows go first, as the platform does.
    std::vector<HWND> owned;
    {
      // Handles are gathered under the lock and destroyed after it is released. DestroyWindow
      // takes the same non-recursive mutex and erases from the table being walked here.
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
    // A copy, because each child erases itself from the parent's list as it goes.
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
  // The widget pointer is saved because removing the entry frees the Window. The entry goes first,
  // so signals raised while the widget is destroyed no longer find a window.
  GtkWidget* widget = w->gtk->widget;
  remove_window(hwnd);
  if (widget) gtk_widget_destroy(widget);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return find(hwnd) != nullptr; }

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  Window* w = find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_SETTEXT: {
      w->text = lparam ? reinterpret_cast<LPCSTR>(lparam) : "";
      if (is_top(w)) show_title(w);
      return TRUE;
    }
    case WM_GETTEXT: {
      if (!lparam || wparam == 0) return 0;
      // wparam is the buffer size including the terminator. With the text "Hello" and wparam 4, n
      // is 3: "Hel" and a zero byte are written and 3 is returned.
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
      // The low four bits of the command are not part of its identity, so 0xF012 is handled as
      // 0xF010.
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
          if (is_top(w) && w->gtk->widget) {
            // Starts the drag from the pointer's present position as if button 1 were held, since
            // the message brings no GDK event to take these from.
            GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
            GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
            if (pointer) {
              int x = 0, y = 0;
              gdk_device_get_position(pointer, nullptr, &x, &y);
              begin_move_drag(w, 1, x, y, GDK_CURRENT_TIME);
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
      // Any wparam other than ICON_BIG means the small icon. The previous icon is returned to the
      // caller and is not released here.
      HICON old = wparam == ICON_BIG ? w->icon_big : w->icon_small;
      (wparam == ICON_BIG ? w->icon_big : w->icon_small) = reinterpret_cast<HICON>(lparam);
      show_icons(w);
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
      // Bit 29 of lparam says that Alt is down. Alt+F4 and Alt+Space go to the root window,
      // because the focus may be on a child. Other system keys carry on to the widget.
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
      // Passes the key on to GTK only if this very message is being dispatched from the queue. A
      // key message that a program sends directly to another window has no such entry and stops
      // here. A procedure that handles a key without calling DefWindowProcA keeps it from the
      // widget.
      const MSG* current = current_dispatch();
      if (current && current->hwnd == hwnd && current->message == msg) reinject_key(*current);
      return 0;
    }
    default:
      return 0;
  }
}
