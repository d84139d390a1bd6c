// The layer's record of one window as the Win32 side sees it, and the
// internal calls between the window, dialog, control, menu, paint and
// message-loop files that need no GTK types. Internal to platform/windows.
#pragma once
#include <deque>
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

// Parts of a window kept in records of their own, each declared beside the
// files that use it.
struct Realisation;  // the widgets (window_realisation.h)
struct Caption;      // the caption bar (window_caption.h)
struct DialogState;  // dialogs (dialog_state.h)
// A control class's own data; each class derives its record from this one.
struct ControlData {
  virtual ~ControlData() = default;
};

struct Window {
  Window();
  ~Window();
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
  std::shared_ptr<Queue> queue;
  std::thread::id thread;
  // Top-level windows.
  HICON icon_big = nullptr;
  HICON icon_small = nullptr;
  HMENU system_menu = nullptr;
  HWND last_focus = nullptr;

  std::unique_ptr<Realisation> gtk;      // every window
  std::unique_ptr<Caption> caption;      // top-level windows with WS_CAPTION
  std::unique_ptr<DialogState> dialog;   // dialogs
  std::unique_ptr<ControlData> control;  // controls whose class keeps data
};

// Handle table (GUI thread only, except owner_queue).
Window* find(HWND hwnd);
std::shared_ptr<Queue> owner_queue(HWND hwnd);
bool is_top(const Window* w);
Window* top_of(HWND hwnd);

HWND active_window();
void set_active_window(HWND hwnd);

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

// Height of a top-level window's caption bar; 0 without one (window_caption.cpp).
int caption_height_of(const Window* w);

// Keyboard (keyboard.cpp); the GTK side is in window_realisation.h.
bool key_is_down(UINT vk);  // as the key events seen here left it
// Whether Shift was held for the key event behind msg.
bool key_with_shift(const MSG& msg);
void drop_key_event(const MSG& msg);

// Message loop (msgloop.cpp).
const MSG* current_dispatch();
void post_to(const std::shared_ptr<Queue>& queue, const MSG& msg);
bool take_message(MSG* msg, HWND hwnd, UINT min, UINT max, bool remove);
bool run_filter(MSG& msg);
// Runs the main loop once, waiting until it has something to do.
void wait_for_events();

// Menus (menu.cpp).
HMENU create_system_menu();
void destroy_menu_handle(HMENU menu);
void popup_system_menu(HWND top);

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

}  // namespace lumatap::win32::detail
