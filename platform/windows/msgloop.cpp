// The per-thread message queue on GLib's default main context: sending,
// posting, retrieving and dispatching messages and the quit message.
#include <chrono>

#include "base/errors.h"
#include "text/text.h"
#include "windows/detail/window_realisation.h"

namespace lumatap::win32::detail {
namespace {

// Made on first use by current_queue. It is shared, so a poster on another thread that holds a
// copy keeps the queue alive even if this thread ends.
thread_local std::shared_ptr<Queue> thread_queue;
// A stack, because a window procedure may run a modal loop that dispatches further messages before
// it returns.
thread_local std::vector<const MSG*> dispatching;
thread_local lumatap::win32::MessageFilter filter;

// The cut to 32 bits makes the value wrap after about 49.7 days, so compare two times by their
// unsigned difference.
DWORD now_ms() {
  using namespace std::chrono;
  return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A window handle also admits messages for its descendants, null admits those for any window or
// none, and -1 admits just those posted without a window. Limits of 0 and 0 let every message
// number through.
bool matches(const MSG& m, HWND hwnd, UINT min, UINT max) {
  if (hwnd == reinterpret_cast<HWND>(-1)) {
    if (m.hwnd) return false;
  } else if (hwnd && m.hwnd != hwnd && !IsChild(hwnd, m.hwnd)) {
    return false;
  }
  if (min == 0 && max == 0) return true;
  return m.message >= min && m.message <= max;
}

bool is_key_message(UINT m) {
  return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP;
}

}  // namespace

std::shared_ptr<Queue> current_queue() {
  if (!thread_queue) thread_queue = std::make_shared<Queue>();
  return thread_queue;
}

const MSG* current_dispatch() { return dispatching.empty() ? nullptr : dispatching.back(); }

void post_to(const std::shared_ptr<Queue>& queue, const MSG& msg) {
  {
    std::lock_guard lock(queue->mutex);
    queue->posted.push_back(msg);
  }
  g_main_context_wakeup(nullptr);
}

// Posted messages are searched first, in queue order. The quit request is a flag, not a queue
// entry, and becomes a WM_QUIT only when nothing posted matches the filter; with remove false it
// stays set for the next call.
bool take_message(MSG* msg, HWND hwnd, UINT min, UINT max, bool remove) {
  auto q = current_queue();
  // IsChild takes the handle table's lock inside ours; posters never hold both.
  std::lock_guard lock(q->mutex);
  for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
    if (!matches(*it, hwnd, min, max)) continue;
    *msg = *it;
    if (remove) q->posted.erase(it);
    return true;
  }
  if (q->quit && ((min == 0 && max == 0) || (WM_QUIT >= min && WM_QUIT <= max))) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quit_code), 0, now_ms(), {0, 0}, 0};
    if (remove) q->quit = false;
    return true;
  }
  return false;
}

bool run_filter(MSG& msg) { return filter && filter(msg); }

void wait_for_events() { g_main_context_iteration(nullptr, TRUE); }

}  // namespace lumatap::win32::detail

using namespace lumatap::win32::detail;

// Calls the window procedure directly, past the queue and the message filter. A failed send
// returns 0, which a procedure may answer as well, so 0 alone doesn't prove a failure.
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  Window* w = find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (w->thread != std::this_thread::get_id()) {
    // Windows belong to the thread that made them; the layer has no cross-thread sends.
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  return CallWindowProcA(w->proc, hwnd, msg, wparam, lparam);
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  std::shared_ptr<Queue> q = hwnd ? owner_queue(hwnd) : current_queue();
  if (!q) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  post_to(q, MSG{hwnd, msg, wparam, lparam, now_ms(), {0, 0}, 0});
  return TRUE;
}

void PostQuitMessage(int exit_code) {
  auto q = current_queue();
  {
    std::lock_guard lock(q->mutex);
    q->quit = true;
    q->quit_code = exit_code;
  }
  g_main_context_wakeup(nullptr);
}

// Returns 0 for WM_QUIT and nonzero for other messages; a null msg gives -1, which is nonzero too.
// While it waits it runs the main loop, so timers, fd watches and GTK are served.
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max) {
  if (!msg) return -1;
  for (;;) {
    if (take_message(msg, hwnd, filter_min, filter_max, true)) return msg->message != WM_QUIT;
    wait_for_events();
  }
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove) {
  if (!msg) return FALSE;
  // One non-blocking round of the main loop lets pending events turn into messages before the
  // second look. If a match is already queued, the round is skipped.
  if (!take_message(msg, hwnd, filter_min, filter_max, false)) g_main_context_iteration(nullptr, FALSE);
  return take_message(msg, hwnd, filter_min, filter_max, (remove & PM_REMOVE) != 0);
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) || !msg->lPrivate) return FALSE;
  GdkModifierType state = key_state_of(*msg);
  UINT vk = static_cast<UINT>(msg->wParam);
  unsigned ch = 0;
  // Ctrl with a letter gives the control codes 1 to 26: for Ctrl+C, 'C' - 'A' + 1 = 3.
  if ((state & GDK_CONTROL_MASK) && vk >= 'A' && vk <= 'Z') {
    ch = vk - 'A' + 1;
  } else if (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_TAB || vk == VK_BACK) {
    ch = vk;
  } else if (gunichar u = gdk_keyval_to_unicode(key_keyval_of(*msg))) {
    char utf8[8] = {};
    g_unichar_to_utf8(u, utf8);
    std::string ansi = lumatap::utf8_to_ansi(utf8);
    // A character that doesn't convert to exactly one ANSI byte produces no character message.
    if (ansi.size() == 1) ch = static_cast<unsigned char>(ansi[0]);
  }
  if (!ch) return FALSE;
  UINT m = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  if (auto q = owner_queue(msg->hwnd)) {
    // The character goes ahead of later input, as the platform puts it next in line.
    std::lock_guard lock(q->mutex);
    q->posted.push_front(MSG{msg->hwnd, m, ch, msg->lParam, msg->time, msg->pt, 0});
  }
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  Window* w = find(msg->hwnd);
  if (!w) {
    if (is_key_message(msg->message)) drop_key_event(*msg);
    return 0;
  }
  dispatching.push_back(msg);
  LRESULT r = CallWindowProcA(w->proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
  dispatching.pop_back();
  // The event behind a key message is dropped once the message has been handled, as above when its
  // window is gone. From here on w must not be used, since the procedure may have destroyed the
  // window.
  if (is_key_message(msg->message)) drop_key_event(*msg);
  return r;
}

namespace lumatap::win32 {

// Takes the quit flag at once, even while posted messages are still queued, which GetMessageA
// without a filter would deliver first. exit_code may be null.
bool take_quit_request(int* exit_code) {
  auto q = current_queue();
  std::lock_guard lock(q->mutex);
  if (!q->quit) return false;
  q->quit = false;
  if (exit_code) *exit_code = q->quit_code;
  return true;
}

// Hands back the filter it replaces, so a caller can put the old one back when it is done.
MessageFilter set_message_filter(MessageFilter f) {
  MessageFilter old = std::move(filter);
  filter = std::move(f);
  return old;
}

}  // namespace lumatap::win32
