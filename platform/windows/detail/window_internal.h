// The layer's record of one window, shared by the window, dialog, control,
// menu, paint and message-loop files. Internal to platform/windows.
#pragma once
#include <gtk/gtk.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "windows/controls.h"
#include "windows/dialog.h"
#include "windows/messages.h"
#include "windows/window.h"

namespace lumatap::win32::detail {

// Posted messages of one thread.
struct Queue {
  std::mutex mutex;
  std::deque<MSG> posted;
  bool quit = false;
  int quit_code = 0;
};
std::shared_ptr<Queue> current_queue();

struct Window {
  HWND hwnd = nullptr;
  std::string class_name;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  DWORD style = 0;
  DWORD ex_style = 0;
  UINT_PTR id = 0;
  HWND parent = nullptr;       // child: its parent; top-level: its owner
  std::vector<HWND> children;  // creation order, which is the tab order
  std::string text;            // ANSI
  RECT rect{};                 // top-level: screen; child: parent's client coordinates
  bool iconic = false;
  bool destroying = false;
  LONG_PTR user_data = 0;
  LONG_PTR dialog_longs[3] = {};  // DWLP_MSGRESULT, DWLP_DLGPROC, DWLP_USER
  std::shared_ptr<Queue> queue;
  std::thread::id thread;

  GtkWidget* widget = nullptr;  // top-level: the GtkWindow; child: outermost widget in the parent's client
  GtkWidget* focus_widget = nullptr;
  // Top-level parts.
  GtkWidget* caption = nullptr;
  GtkWidget* title_label = nullptr;
  GtkWidget* icon_button = nullptr;
  GtkWidget* icon_image = nullptr;
  GtkWidget* minimize_button = nullptr;
  GtkWidget* close_button = nullptr;
  GtkWidget* client = nullptr;   // GtkLayout holding the children
  GtkWidget* blocker = nullptr;  // swallows input while the window is disabled
  int caption_h = 0;
  bool accept_wm_moves = false;
  bool geometry_queued = false;  // a mapped window's rectangle waits for send_top_geometry
  HICON icon_big = nullptr;
  HICON icon_small = nullptr;
  HMENU system_menu = nullptr;
  HWND last_focus = nullptr;
  // Dialogs.
  bool is_dialog = false;
  bool dialog_ended = false;
  INT_PTR dialog_result = 0;
  WORD default_id = 0;
  // Per-class state of built-in controls.
  std::shared_ptr<void> state;
};

// Handle table (GUI thread only, except owner_queue).
Window* find(HWND hwnd);
std::shared_ptr<Queue> owner_queue(HWND hwnd);
bool is_top(const Window* w);
Window* top_of(HWND hwnd);

HWND active_window();
void set_active_window(HWND hwnd);
void apply_top_geometry(Window* w);

// Window creation used by CreateWindowExA and the dialog manager.
struct ChildWindowDesc {
  std::string class_name;
  std::string text;
  int title_ordinal = -1;
  DWORD style = 0;
  DWORD ex_style = 0;
  RECT rect{};  // parent's client coordinates
  UINT_PTR id = 0;
  HINSTANCE instance = nullptr;
  std::vector<BYTE> creation_data;
  std::vector<DialogInitEntry> init;
  LPVOID param = nullptr;
};
HWND create_child(HWND parent, const ChildWindowDesc& desc);
HWND create_top(const std::string& class_name, const std::string& text, DWORD style, DWORD ex_style,
                RECT rect, HWND owner, HINSTANCE instance, WNDPROC proc, bool is_dialog, LPVOID param);
// The ANSI text as GTK wants it.
std::string to_utf8(const std::string& ansi);
std::string from_utf8(const char* utf8);
// Converts "&File" to GTK's "_File" ("&&" is a literal ampersand).
std::string mnemonic_to_gtk(const std::string& utf8);
std::string strip_mnemonic(const std::string& utf8);
// Attaches an HWND to a widget so input can find its window.
void tag_widget(GtkWidget* widget, HWND hwnd);
HWND hwnd_of_widget(GtkWidget* widget);

// Look of the layer's windows (CSS), installed once per display.
void ensure_theme();
void ensure_gtk();

// Keyboard (keyboard.cpp).
UINT virtual_key_of(const GdkEventKey* event);
bool translate_key_event(HWND focus, const GdkEventKey* event, MSG* out);
bool key_is_down(UINT vk);  // as the key events seen here left it  // false: not a key we map
GdkModifierType key_state_of(const MSG& msg);
guint key_keyval_of(const MSG& msg);
GdkEvent* copy_key_event(const MSG& msg);  // null when msg has no event behind it
bool reinject_key(const MSG& msg);         // delivers the GTK event behind msg to GTK; false if none
bool is_reinjecting();
// True once for a key event that GTK got back after reinject_key delivered it
// (a key the web view left unhandled); it goes to GTK's own handling.
bool is_returned_key(const GdkEventKey* event);
void store_key_event(MSG& msg, const GdkEventKey* event);
void drop_key_event(const MSG& msg);

// Message loop (msgloop.cpp).
const MSG* current_dispatch();
void post_to(const std::shared_ptr<Queue>& queue, const MSG& msg);
bool take_message(MSG* msg, HWND hwnd, UINT min, UINT max, bool remove);
bool run_filter(MSG& msg);

// Menus (menu.cpp).
HMENU create_system_menu();
void destroy_menu_handle(HMENU menu);
void popup_system_menu(HWND top);
GtkWidget* current_popup();

// Painting (gdi.cpp).
void paint_client(HWND hwnd, cairo_t* cr);
void fill_rect_color(cairo_t* cr, const RECT& r, COLORREF color);
GdkPixbuf* pixbuf_for_icon(HICON icon, int size);  // new reference or null

// Controls (controls.cpp, listview.cpp).
void register_builtin_classes();
struct ClassEntry {
  std::string name;
  ControlFactory factory;  // built-in or registered control class
  WNDPROC proc = nullptr;  // RegisterClassA classes
  HBRUSH background = nullptr;
  HICON icon = nullptr;
};
const ClassEntry* find_class(const std::string& name);
void set_button_default(HWND button, bool is_default);
ControlParts make_listview_control(HWND hwnd, const ControlCreateInfo& info);

// Dialog manager defaults (dialog.cpp).
LRESULT dialog_default(Window* w, UINT msg, WPARAM wparam, LPARAM lparam, bool* handled);

int mul_div(int a, int b, int c);

}  // namespace lumatap::win32::detail
