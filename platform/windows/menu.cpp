// Menu models and the system menu shown as a GtkMenu.
#include "windows/menu.h"

#include <atomic>
#include <cstring>
#include <unordered_map>

#include "base/errors.h"
#include "windows/detail/widget_text.h"
#include "windows/detail/window_caption.h"
#include "windows/detail/window_realisation.h"

namespace {

struct Item {
  UINT flags = 0;
  UINT_PTR id = 0;
  std::string text;
};
struct Menu {
  std::vector<Item> items;
};

std::unordered_map<HMENU, std::unique_ptr<Menu>>& menus() {
  static auto* m = new std::unordered_map<HMENU, std::unique_ptr<Menu>>;
  return *m;
}
std::atomic<ULONG_PTR> next_menu{0x20010};

Menu* find_menu(HMENU h) {
  auto it = menus().find(h);
  return it == menus().end() ? nullptr : it->second.get();
}

HMENU new_menu() {
  HMENU h = reinterpret_cast<HMENU>(next_menu.fetch_add(4));
  menus()[h] = std::make_unique<Menu>();
  return h;
}

void fill_standard(Menu* m) {
  m->items = {
      {MF_STRING, SC_RESTORE, "&Restore"},     {MF_STRING, SC_MOVE, "&Move"},
      {MF_STRING, SC_SIZE, "&Size"},           {MF_STRING, SC_MINIMIZE, "Mi&nimize"},
      {MF_STRING, SC_MAXIMIZE, "Ma&ximize"},   {MF_SEPARATOR, 0, ""},
      {MF_STRING, SC_CLOSE, "&Close\tAlt+F4"},
  };
}

Item* find_item(Menu* m, UINT item, UINT flags) {
  if (!m) return nullptr;
  if (flags & MF_BYPOSITION) return item < m->items.size() ? &m->items[item] : nullptr;
  for (auto& i : m->items)
    if (!(i.flags & MF_SEPARATOR) && i.id == item) return &i;
  return nullptr;
}

GtkWidget* popup = nullptr;

bool dynamically_greyed(const lumatap::win32::detail::Window* w, UINT_PTR id) {
  switch (id) {
    case SC_RESTORE:
      return !w->iconic;
    case SC_MINIMIZE:
      return w->iconic || !(w->style & WS_MINIMIZEBOX);
    case SC_MAXIMIZE:
      return !(w->style & WS_MAXIMIZEBOX);
    case SC_SIZE:
      return w->iconic || !(w->style & WS_THICKFRAME);
    default:
      return false;
  }
}

GtkWidget* make_item(const Item& item) {
  std::string text = item.text;
  std::string accel;
  if (auto tab = text.find('\t'); tab != std::string::npos) {
    accel = text.substr(tab + 1);
    text.resize(tab);
  }
  GtkWidget* mi = gtk_menu_item_new();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 24);
  using namespace lumatap::win32::detail;
  GtkWidget* label = gtk_label_new_with_mnemonic(mnemonic_to_gtk(to_utf8(text)).c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
  if (!accel.empty()) gtk_box_pack_end(GTK_BOX(box), gtk_label_new(to_utf8(accel).c_str()), FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(mi), box);
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), mi);
  return mi;
}

}  // namespace

namespace lumatap::win32::detail {

HMENU create_system_menu() {
  HMENU h = new_menu();
  fill_standard(find_menu(h));
  return h;
}

void destroy_menu_handle(HMENU menu) { menus().erase(menu); }

GtkWidget* current_popup() { return popup; }

void popup_system_menu(HWND top) {
  Window* w = find(top);
  if (!w || !is_top(w) || !(w->style & WS_SYSMENU)) return;
  Menu* m = find_menu(GetSystemMenu(top, FALSE));
  if (!m) return;
  if (popup) gtk_widget_destroy(popup);
  popup = gtk_menu_new();
  g_object_add_weak_pointer(G_OBJECT(popup), reinterpret_cast<gpointer*>(&popup));
  gtk_style_context_add_class(gtk_widget_get_style_context(popup), "lumatap-menu");
  for (const Item& item : m->items) {
    GtkWidget* mi;
    if (item.flags & MF_SEPARATOR) {
      mi = gtk_separator_menu_item_new();
    } else {
      mi = make_item(item);
      bool greyed = (item.flags & (MF_GRAYED | MF_DISABLED)) || dynamically_greyed(w, item.id);
      gtk_widget_set_sensitive(mi, !greyed);
      g_object_set_data(G_OBJECT(mi), "lumatap-command", reinterpret_cast<gpointer>(item.id));
      g_signal_connect(mi, "activate", G_CALLBACK(+[](GtkMenuItem* i, gpointer data) {
                         auto id =
                             reinterpret_cast<UINT_PTR>(g_object_get_data(G_OBJECT(i), "lumatap-command"));
                         PostMessageA(static_cast<HWND>(data), WM_SYSCOMMAND, id, 0);
                       }),
                       top);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(popup), mi);
  }
  gtk_widget_show_all(popup);
  // Destroyed after the activation that follows the deactivation.
  g_signal_connect(popup, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                     g_idle_add(
                         [](gpointer p) -> gboolean {
                           if (GTK_IS_WIDGET(p)) gtk_widget_destroy(GTK_WIDGET(p));
                           g_object_unref(p);
                           return G_SOURCE_REMOVE;
                         },
                         g_object_ref(shell));
                   }),
                   nullptr);
  GtkWidget* anchor = w->gtk->client;
  if (w->caption) anchor = w->caption->icon_button ? w->caption->icon_button : w->caption->bar;
  gtk_menu_attach_to_widget(GTK_MENU(popup), w->gtk->widget, nullptr);
  GdkEvent* trigger = gtk_get_current_event();
  // From the keyboard (Alt+Space) the key message being dispatched is the trigger.
  if (!trigger && current_dispatch()) trigger = copy_key_event(*current_dispatch());
  gtk_menu_popup_at_widget(GTK_MENU(popup), anchor, GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
  if (trigger) gdk_event_free(trigger);
}

}  // namespace lumatap::win32::detail

using namespace lumatap::win32::detail;

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  Window* w = find(hwnd);
  if (!w || !is_top(w)) return nullptr;
  if (revert) {
    if (Menu* m = find_menu(w->system_menu)) fill_standard(m);
    return nullptr;
  }
  if (!(w->style & WS_SYSMENU)) return nullptr;
  if (!find_menu(w->system_menu)) w->system_menu = create_system_menu();
  return w->system_menu;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
  Menu* m = find_menu(menu);
  if (!m) {
    SetLastError(1401);  // ERROR_INVALID_MENU_HANDLE
    return FALSE;
  }
  Item item{flags, id, (!(flags & MF_SEPARATOR) && text) ? text : ""};
  m->items.push_back(item);
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) {
  Menu* m = find_menu(menu);
  Item* i = find_item(m, item, flags);
  if (!i) return FALSE;
  m->items.erase(m->items.begin() + (i - m->items.data()));
  return TRUE;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  Item* i = find_item(find_menu(menu), item, enable & MF_BYPOSITION);
  if (!i) return 0xFFFFFFFF;
  UINT old = i->flags & (MF_GRAYED | MF_DISABLED);
  i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return old;
}

int GetMenuItemCount(HMENU menu) {
  Menu* m = find_menu(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  Menu* m = find_menu(menu);
  if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return 0xFFFFFFFF;
  const Item& i = m->items[position];
  if (i.flags & (MF_SEPARATOR | MF_POPUP)) return 0xFFFFFFFF;
  return static_cast<UINT>(i.id);
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
  Item* i = find_item(find_menu(menu), item, flags);
  if (!i) return 0;
  if (!buffer || size <= 0) return static_cast<int>(i->text.size());
  int n = std::min<int>(size - 1, static_cast<int>(i->text.size()));
  std::memcpy(buffer, i->text.data(), n);
  buffer[n] = 0;
  return n;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  Item* i = find_item(find_menu(menu), item, flags);
  return i ? (i->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP)) : 0xFFFFFFFF;
}
