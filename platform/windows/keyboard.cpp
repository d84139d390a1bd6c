// GTK key events as key messages: virtual-key codes, the lParam bits, and the
// GTK event kept behind each queued key message until it is dispatched.
#include <algorithm>
#include <deque>
#include <map>

#include "windows/detail/window_realisation.h"

namespace lumatap::win32::detail {
namespace {

// Maps a GDK key symbol to a virtual-key code, or 0 when there is none. The range checks rely on
// letters, digits and function keys being consecutive in both sets; upper and lower case give the
// same code, so both c and C become 'C'.
UINT vk_of_keyval(guint keyval) {
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return 'A' + (keyval - GDK_KEY_a);
  if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return 'A' + (keyval - GDK_KEY_A);
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return '0' + (keyval - GDK_KEY_0);
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) return VK_F1 + (keyval - GDK_KEY_F1);
  if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) return VK_NUMPAD0 + (keyval - GDK_KEY_KP_0);
  switch (keyval) {
    case GDK_KEY_BackSpace:
      return VK_BACK;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab:
      return VK_TAB;
    case GDK_KEY_Clear:
      return VK_CLEAR;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      return VK_RETURN;
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
      return VK_SHIFT;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
      return VK_CONTROL;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
    case GDK_KEY_Meta_L:
    case GDK_KEY_Meta_R:
    // The AltGr key counts as Alt here; is_extended marks it as the right-hand one.
    case GDK_KEY_ISO_Level3_Shift:
      return VK_MENU;
    case GDK_KEY_Pause:
      return VK_PAUSE;
    case GDK_KEY_Caps_Lock:
      return VK_CAPITAL;
    case GDK_KEY_Escape:
      return VK_ESCAPE;
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      return VK_SPACE;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
      return VK_PRIOR;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
      return VK_NEXT;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
      return VK_END;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
      return VK_HOME;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return VK_LEFT;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      return VK_UP;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return VK_RIGHT;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      return VK_DOWN;
    case GDK_KEY_Print:
      return VK_SNAPSHOT;
    case GDK_KEY_Insert:
    case GDK_KEY_KP_Insert:
      return VK_INSERT;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
      return VK_DELETE;
    case GDK_KEY_Help:
      return VK_HELP;
    case GDK_KEY_Super_L:
      return VK_LWIN;
    case GDK_KEY_Super_R:
      return VK_RWIN;
    case GDK_KEY_Menu:
      return VK_APPS;
    case GDK_KEY_KP_Multiply:
      return VK_MULTIPLY;
    case GDK_KEY_KP_Add:
      return VK_ADD;
    case GDK_KEY_KP_Separator:
      return VK_SEPARATOR;
    case GDK_KEY_KP_Subtract:
      return VK_SUBTRACT;
    case GDK_KEY_KP_Decimal:
      return VK_DECIMAL;
    case GDK_KEY_KP_Divide:
      return VK_DIVIDE;
    case GDK_KEY_Num_Lock:
      return VK_NUMLOCK;
    case GDK_KEY_Scroll_Lock:
      return VK_SCROLL;
    case GDK_KEY_semicolon:
      return VK_OEM_1;
    case GDK_KEY_equal:
      return VK_OEM_PLUS;
    case GDK_KEY_comma:
      return VK_OEM_COMMA;
    case GDK_KEY_minus:
      return VK_OEM_MINUS;
    case GDK_KEY_period:
      return VK_OEM_PERIOD;
    case GDK_KEY_slash:
      return VK_OEM_2;
    case GDK_KEY_grave:
      return VK_OEM_3;
    case GDK_KEY_bracketleft:
      return VK_OEM_4;
    case GDK_KEY_backslash:
      return VK_OEM_5;
    case GDK_KEY_bracketright:
      return VK_OEM_6;
    case GDK_KEY_apostrophe:
      return VK_OEM_7;
    case GDK_KEY_Back:
      return VK_BROWSER_BACK;
    case GDK_KEY_Forward:
      return VK_BROWSER_FORWARD;
    case GDK_KEY_Refresh:
      return VK_BROWSER_REFRESH;
    case GDK_KEY_Stop:
      return VK_BROWSER_STOP;
    case GDK_KEY_Search:
      return VK_BROWSER_SEARCH;
    case GDK_KEY_Favorites:
      return VK_BROWSER_FAVORITES;
    case GDK_KEY_HomePage:
      return VK_BROWSER_HOME;
    case GDK_KEY_Mail:
      return VK_LAUNCH_MAIL;
    case GDK_KEY_Launch0:
      return VK_LAUNCH_APP1;
    case GDK_KEY_Launch1:
      return VK_LAUNCH_APP2;
    default:
      return 0;
  }
}

// Tells apart keys that share a virtual-key code: Insert and the keypad's Insert both give
// VK_INSERT, but only the former sets the extended bit. For Enter it is the keypad key that sets
// it.
bool is_extended(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Control_R:
    case GDK_KEY_Alt_R:
    case GDK_KEY_ISO_Level3_Shift:
    case GDK_KEY_Insert:
    case GDK_KEY_Delete:
    case GDK_KEY_Home:
    case GDK_KEY_End:
    case GDK_KEY_Page_Up:
    case GDK_KEY_Page_Down:
    case GDK_KEY_Left:
    case GDK_KEY_Right:
    case GDK_KEY_Up:
    case GDK_KEY_Down:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_KP_Divide:
      return true;
    default:
      return false;
  }
}

// Keys held down, for the previous-state bit of key-down messages.
thread_local bool key_down[256] = {};

// Owns copies of GDK events, keyed by the tag that the queued message carries in lPrivate. Tag 0
// is never given out, so a message with lPrivate 0 has no event.
struct StoredEvents {
  std::map<DWORD, GdkEvent*> events;
  DWORD next = 1;
};
thread_local StoredEvents stored;
thread_local bool reinjecting = false;
// Caps the copies kept for messages that are never dispatched or dropped.
constexpr size_t kMaxStored = 256;

// Key events handed to GTK, remembered for a while: the web view gives a key
// its page left unhandled back to GTK as the same event, for the window's own
// bindings, and that is no new key press.
struct Delivered {
  GdkEventType type;
  guint32 time;
  guint16 keycode;
  guint keyval;
  guint state;
  bool operator==(const Delivered&) const = default;
};
thread_local std::deque<Delivered> delivered;
constexpr size_t kMaxDelivered = 64;

// GDK may hand the key back as another event object, so it is recognised by these values and not
// by its address.
Delivered signature(const GdkEventKey& key) {
  return {key.type, key.time, key.hardware_keycode, key.keyval, key.state};
}

}  // namespace

UINT virtual_key_of(const GdkEventKey* event) {
  // The unshifted key decides the code, as the platform's codes name keys, not characters.
  guint base = event->keyval;
  // Translating the hardware key with no modifiers and group 0 undoes Shift: on a US layout
  // Shift+; arrives as a colon, which has no code in the table, but the semicolon gives VK_OEM_1.
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event->window));
  guint unshifted = 0;
  if (keymap && gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode, GdkModifierType(0), 0,
                                                    &unshifted, nullptr, nullptr, nullptr))
    base = unshifted;
  UINT vk = vk_of_keyval(base);
  // When the unshifted symbol has no code, the symbol actually typed gets a second chance.
  return vk ? vk : vk_of_keyval(event->keyval);
}

// Fills the whole message even when it returns false, which means the key has no virtual-key code.
// It also updates key_down, so call it once per event: a second call for the same press would
// report a repeat.
bool translate_key_event(HWND focus, const GdkEventKey* event, MSG* out) {
  UINT vk = virtual_key_of(event);
  bool press = event->type == GDK_KEY_PRESS;
  bool alt = (event->state & GDK_MOD1_MASK) != 0 || vk == VK_MENU;
  bool ctrl = (event->state & GDK_CONTROL_MASK) != 0;
  // Alt makes a system key unless Ctrl is down too. F10 without Ctrl is also one, and so is every
  // release of Alt, even with Ctrl held.
  bool sys = alt && !ctrl;
  if (vk == VK_F10 && !ctrl) sys = true;
  if (vk == VK_MENU && !press) sys = true;
  // X11 keycodes lie 8 above the kernel's key codes: the A key on a usual PC keyboard is 38,
  // giving scan code 30 (0x1E).
  DWORD scan = event->hardware_keycode >= 8 ? (event->hardware_keycode - 8) & 0xFF : 0;
  // Bit 0 is a repeat count of 1 and the scan code starts at bit 16, so a first press of A gives
  // 0x001E0001.
  LPARAM lparam = 1 | (static_cast<LPARAM>(scan) << 16);
  if (is_extended(event->keyval)) lparam |= 1 << 24;
  if (alt) lparam |= 1 << 29;
  // Must be read before key_down is updated below, or each press would look like a repeat.
  bool was_down = vk < 256 && key_down[vk];
  if (press) {
    // Bit 30 says the key was already down: an auto-repeated A gives 0x401E0001.
    if (was_down) lparam |= 1 << 30;
  } else {
    // A release sets both bit 30 and bit 31, so the low 32 bits for A are 0xC01E0001.
    lparam |= static_cast<LPARAM>(3) << 30;
  }
  if (vk < 256) key_down[vk] = press;
  out->hwnd = focus;
  out->message = press ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  out->wParam = vk;
  out->lParam = lparam;
  out->time = event->time;
  out->pt = POINT{0, 0};
  // No event is attached yet; store_key_event sets the tag.
  out->lPrivate = 0;
  return vk != 0;
}

// Keeps a copy of the event, since the original belongs to GTK, and writes its tag into the
// message. Later lookups work from any copy of the MSG that keeps lPrivate.
void store_key_event(MSG& msg, const GdkEventKey* event) {
  DWORD tag = stored.next++;
  // Skips 0 when the counter wraps, as 0 means "no event".
  if (stored.next == 0) stored.next = 1;
  stored.events[tag] = gdk_event_copy(reinterpret_cast<const GdkEvent*>(event));
  msg.lPrivate = tag;
  // The map is ordered by tag, so the first entry is the oldest until the counter wraps. A message
  // whose event is evicted here behaves as if it had none: its modifiers read as 0 and
  // reinject_key returns false.
  while (stored.events.size() > kMaxStored) {
    gdk_event_free(stored.events.begin()->second);
    stored.events.erase(stored.events.begin());
  }
}

// Frees the event of a message that will not go back to GTK. A second call, or a message without
// an event, does nothing.
void drop_key_event(const MSG& msg) {
  auto it = stored.events.find(msg.lPrivate);
  if (it == stored.events.end()) return;
  gdk_event_free(it->second);
  stored.events.erase(it);
}

// The modifiers as they were when the key event was made, not as they are now; GetKeyState gives
// the live ones.
GdkModifierType key_state_of(const MSG& msg) {
  auto it = stored.events.find(msg.lPrivate);
  if (it == stored.events.end()) return GdkModifierType(0);
  return GdkModifierType(it->second->key.state);
}

bool key_with_shift(const MSG& msg) { return (key_state_of(msg) & GDK_SHIFT_MASK) != 0; }

// The caller owns the copy and frees it with gdk_event_free; the stored event stays in place.
GdkEvent* copy_key_event(const MSG& msg) {
  auto it = stored.events.find(msg.lPrivate);
  return it == stored.events.end() ? nullptr : gdk_event_copy(it->second);
}

guint key_keyval_of(const MSG& msg) {
  auto it = stored.events.find(msg.lPrivate);
  return it == stored.events.end() ? 0 : it->second->key.keyval;
}

// Gives the stored event back to GTK and uses it up, so a second call for the same message returns
// false.
bool reinject_key(const MSG& msg) {
  auto it = stored.events.find(msg.lPrivate);
  if (it == stored.events.end()) return false;
  GdkEvent* event = it->second;
  // Taken out of the map before dispatch, because handlers run by GTK may store, drop or evict
  // events; from here on this function alone owns the event.
  stored.events.erase(it);
  // Recorded before dispatch, so the key is recognised even if it comes back while
  // gtk_main_do_event is still running.
  delivered.push_back(signature(event->key));
  if (delivered.size() > kMaxDelivered) delivered.pop_front();
  // Saved and restored rather than cleared, so the flag stays set for an outer call when one
  // reinjection happens inside another.
  bool was = reinjecting;
  reinjecting = true;
  gtk_main_do_event(event);
  reinjecting = was;
  gdk_event_free(event);
  return true;
}

bool is_reinjecting() { return reinjecting; }

// Each recorded delivery matches once and is then removed, so one reinjection excuses one returned
// event. Type and time are part of the match, so a later press of the same key with a new
// timestamp counts as new.
bool is_returned_key(const GdkEventKey* event) {
  auto it = std::find(delivered.begin(), delivered.end(), signature(*event));
  if (it == delivered.end()) return false;
  delivered.erase(it);
  return true;
}

bool key_is_down(UINT vk) { return vk < 256 && key_down[vk]; }

}  // namespace lumatap::win32::detail

// The live state of a key: modifiers from the keyboard itself (so a Ctrl held
// down in another window counts), other keys from the key events seen here.
SHORT GetKeyState(int virtual_key) {
  using namespace lumatap::win32::detail;
  // The lower bound matters before the cast to UINT in the last line, and the upper one is the
  // size of key_down.
  if (virtual_key < 0 || virtual_key >= 256) return 0;
  GdkModifierType mask = GdkModifierType(0);
  switch (virtual_key) {
    // The left and right variants share one mask, so asking for either reports whether any key of
    // that modifier is down.
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL: mask = GDK_CONTROL_MASK; break;
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT: mask = GDK_SHIFT_MASK; break;
    case VK_MENU: case VK_LMENU: case VK_RMENU: mask = GDK_MOD1_MASK; break;
    default: break;
  }
  // Without a display or keymap, modifiers fall through to the key events seen on this thread. The
  // result is only ever 0 or the high bit, which makes the SHORT negative; the low toggle bit is
  // not set, even for VK_CAPITAL.
  if (mask) {
    if (GdkDisplay* display = gdk_display_get_default())
      if (GdkKeymap* keymap = gdk_keymap_get_for_display(display))
        return (gdk_keymap_get_modifier_state(keymap) & mask) ? static_cast<SHORT>(0x8000) : 0;
  }
  return key_is_down(static_cast<UINT>(virtual_key)) ? static_cast<SHORT>(0x8000) : 0;
}
