// Windows, dialogs, controls, menus, message boxes and the message loop on
// a private X display, driven with real X input (xdotool) where it matters.
#include "windows/window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "process.h"
#include "resources/resources.h"
#include "temp_dir.h"
#include "wait.h"
#include "windows/controls.h"
#include "windows/dialog.h"
#include "windows/gdi.h"
#include "windows/icon.h"
#include "windows/listview.h"
#include "windows/menu.h"
#include "windows/message_box.h"
#include "windows/tests/dialog_template_test_builder.h"
#include "windows/tests/window_test_display.h"
#include "windows/window_gtk.h"
#include "xvfb_display.h"

namespace {

using namespace lumatap::win32;
using namespace lumatap::win32::test;

// Most tests rely on this class not being registered. The one that registers it,
// DialogBoxParamReadsTheTemplateAndItsInitRecord, unregisters it again.
constexpr const char* kBrowserClass = "{8856F961-340A-11D0-A96B-00C04FD705A2}";
constexpr int kEditId = 1010;

// Starts one private X server for the whole test program: GoogleTest calls SetUp before the first
// test and TearDown after the last. The size of 1024 x 768 is what the tests of centring calculate
// with.
class DisplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { display_ = std::make_unique<lumatap::test::XvfbDisplay>(1024, 768); }
  void TearDown() override { display_.reset(); }
  // Valid only between SetUp and TearDown, since it dereferences the pointer without a check.
  static lumatap::test::XvfbDisplay& display() { return *display_; }

 private:
  static inline std::unique_ptr<lumatap::test::XvfbDisplay> display_;
};
// Registered while statics are initialised, before the tests run. GoogleTest owns the object from
// then on, so it must not be deleted here.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

// What the test dialog's procedure saw.
struct Log {
  // The low word of each WM_COMMAND, that is the control or command id without its notification
  // code.
  std::vector<int> commands;
  // Client width and height from each WM_SIZE; size_kinds has the matching kind at the same index.
  std::vector<std::pair<int, int>> sizes;
  std::vector<WPARAM> size_kinds;
  std::vector<WPARAM> syscommands;
  int closes = 0;
  int paints = 0;
  // While this is null, recording_proc leaves WM_PAINT to the default handling.
  HICON paint_icon = nullptr;
  std::vector<std::pair<UINT, WPARAM>> filtered;
  std::function<void(HWND)> on_about;  // runs for system command 0x10
};
// Null until WM_INITDIALOG has stored the pointer, which is why the procedure tests the result
// before using it.
Log* log_of(HWND d) { return reinterpret_cast<Log*>(GetWindowLongPtrA(d, DWLP_USER)); }

// Dialog procedure that writes what it sees into the Log passed as the creation parameter. TRUE
// means the message is dealt with, FALSE asks for the default handling as well, so the log fills
// without stopping the default course of closing or painting.
INT_PTR recording_proc(HWND d, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrA(d, DWLP_USER, lparam);
    return TRUE;
  }
  Log* log = log_of(d);
  if (!log) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      log->commands.push_back(LOWORD(wparam));
      return TRUE;
    case WM_SIZE:
      log->sizes.emplace_back(LOWORD(lparam), HIWORD(lparam));
      log->size_kinds.push_back(wparam);
      return TRUE;
    case WM_SYSCOMMAND:
      log->syscommands.push_back(wparam);
      // Calls on_about from inside the message, so a modal box opened there runs its whole loop
      // before this returns. Without the hook the command is just logged.
      if (wparam == 0x10 && log->on_about) {
        log->on_about(d);
        return TRUE;
      }
      return FALSE;  // default handling too
    case WM_CLOSE:
      ++log->closes;
      return FALSE;  // default: the Cancel command
    case WM_PAINT:
      if (IsIconic(d) && log->paint_icon) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(d, &ps);
        // Has the background erased before the icon is drawn; MinimisedWindowPaintsItsIcon checks
        // the pixels beside the icon for that colour.
        SendMessageA(d, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        RECT r;
        GetClientRect(d, &r);
        DrawIcon(dc, (r.right - GetSystemMetrics(SM_CXICON) + 1) / 2,
                 (r.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2, log->paint_icon);
        EndPaint(d, &ps);
        ++log->paints;
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// A dialog like the information viewer's, plus an edit field and the browser
// control, which is not registered here and so is missing.
DialogSpec test_dialog() {
  DialogSpec d;
  d.style = WS_VISIBLE | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT;
  d.ex_style = WS_EX_APPWINDOW;
  d.cx = 185;
  d.cy = 223;
  d.title = "Probelet";
  DWORD list = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT;
  // The order of the items is also the tab order that TabOrderFollowsTheTemplate expects: 1005,
  // IDOK, 1001, 1002, kEditId. The static text has no WS_TABSTOP and is passed over.
  d.items = {
      {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
       0,
       73,
       202,
       50,
       14,
       1005,
       WORD(0x80),
       "&Refresh",
       {}},
      {WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 128, 202, 50, 14, IDOK, WORD(0x80), "Close", {}},
      {WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 7, 7, 42, 8, 0xFFFFFFFF, WORD(0x82), "System Info.:", {}},
      {list, 0, 7, 16, 171, 53, 1001, "SysListView32", std::monostate{}, {}},
      {list, 0, 7, 82, 171, 53, 1002, "SysListView32", std::monostate{}, {}},
      {WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 7, 145, 171, 12, kEditId, "TestEdit", "hello", {}},
      {WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 7, 160, 171, 30, 1000, kBrowserClass, std::monostate{}, {}},
  };
  return d;
}

// Has to run before a dialog from test_dialog is created, or its edit field has no class to be
// made from. The item's title, "hello", becomes the entry's first text.
void register_test_edit() {
  register_control_class("TestEdit", [](HWND, const ControlCreateInfo& info) {
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), info.text.c_str());
    gtk_style_context_add_class(gtk_widget_get_style_context(entry), "lumatap-edit");
    return ControlParts{entry, nullptr, entry};
  });
}

// Serves the queue the way a modal loop does, with the pre-translation filter.
void pump_once(HWND dialog, const std::function<bool(MSG&)>& filter = nullptr) {
  // Offers each message to the filter first, then to IsDialogMessageA for Tab, Enter and Escape,
  // and dispatches only what neither took. The dialog is checked anew for each message, since the
  // one before may have destroyed it; a null dialog means plain dispatching.
  MSG msg;
  // An empty queue makes PeekMessageA run one non-blocking round of the main loop, so this loop
  // serves GTK too. It ends when such a round has brought no message.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (filter && filter(msg)) continue;
    if (!IsWindow(dialog) || !IsDialogMessageA(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

// Runs the loop until cond holds; the callers say what they waited for.
::testing::AssertionResult pump_until(HWND dialog, const std::function<bool()>& cond,
                                      const std::function<bool(MSG&)>& filter = nullptr) {
  // Pumps before each look at cond, so a condition that depends on queued input can become true.
  // The limit is ten seconds.
  return lumatap::test::wait_until("the dialog's condition", std::chrono::seconds(10), [&] {
    pump_once(dialog, filter);
    return cond();
  });
}

// Brings the window up to date with the display: a round trip to the X
// server with all it sent handled, then, while it is on the screen, one
// frame of it laid out and painted.
void settle(HWND window) {
  GtkWidget* top = widget_of(window);
  // Makes the X server work through all requests sent so far; the events it sent back are then
  // handled by the pump.
  gdk_display_sync(gtk_widget_get_display(top));
  pump_once(window);
  GdkWindow* shown = gtk_widget_get_window(top);
  // A window that isn't on the screen may never get a frame, so waiting for one would run into the
  // time limit.
  if (!shown || !gdk_window_is_viewable(shown)) return;
  bool painted = false;
  GdkFrameClock* clock = gdk_window_get_frame_clock(shown);
  // Connected before the redraw is asked for, so the frame can't slip by unseen. The swapped form
  // hands the lambda the address of painted as its first argument.
  gulong id = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](bool* p) { *p = true; }), &painted);
  gtk_widget_queue_draw(top);
  EXPECT_TRUE(lumatap::test::wait_until("a frame painted", std::chrono::seconds(10), [&] {
    pump_once(window);
    return painted;
  }));
  // painted lives on this stack frame, so the handler has to go before the function returns.
  g_signal_handler_disconnect(clock, id);
  pump_once(window);
}

// Runs xdotool and waits for it to exit. The input is then with the X server, but the program sees
// it only when the loop is pumped. A failed assertion here leaves just this function; the calling
// test goes on.
void xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  lumatap::test::Output o = lumatap::test::run(args);
  ASSERT_EQ(o.exit_code, 0) << args[1] << ": " << o.err;
}

// Screen position of the middle of a widget.
POINT centre_of(GtkWidget* w) {
  // The allocation gives the size; the middle is translated into the toplevel's coordinates, and
  // the origin of that window on the screen is added. The toplevel needs its GDK window by then,
  // so call this after it has been shown.
  GtkAllocation a;
  gtk_widget_get_allocation(w, &a);
  int x = 0, y = 0;
  GtkWidget* top = gtk_widget_get_toplevel(w);
  gtk_widget_translate_coordinates(w, top, a.width / 2, a.height / 2, &x, &y);
  int ox = 0, oy = 0;
  gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
  return POINT{ox + x, oy + y};
}

// Moves the real pointer, so a window lying on top of the widget would get the click instead.
void click(GtkWidget* w) {
  POINT p = centre_of(w);
  xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y), "click", "1"});
}

// Gives each test a fresh dialog that is mapped, active and painted, with the Log attached. Tests
// send input or messages, pump until the effect shows, and then read log_ or the widgets.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    register_test_edit();
    bytes_ = build_ex(test_dialog());
    dialog_ = create_dialog_from_bytes(nullptr, bytes_.data(), bytes_.size(), nullptr, 0, nullptr,
                                       recording_proc, reinterpret_cast<LPARAM>(&log_));
    ASSERT_TRUE(dialog_);
    // Keys from xdotool go to the window with the input focus, so a test that typed before the
    // dialog is active would lose them.
    ASSERT_TRUE(pump_until(dialog_, [&] {
      GtkWidget* w = widget_of(dialog_);
      return gtk_widget_get_mapped(w) && gtk_window_is_active(GTK_WINDOW(w));
    }));
    settle(dialog_);
    // Drops the sizes reported while the dialog was being created and shown, so a test can count
    // just those it causes.
    log_.sizes.clear();
    log_.size_kinds.clear();
  }
  void TearDown() override {
    // A test may have destroyed the dialog itself. It has to be gone before log_ is, since its
    // procedure writes there.
    if (IsWindow(dialog_)) DestroyWindow(dialog_);
    // Works off what is still queued, so it doesn't turn up in the next test.
    pump_once(nullptr);
  }
  HWND item(int id) { return GetDlgItem(dialog_, id); }
  // The modifiers option lifts keys that are held down at that moment, so they can't change the
  // combination sent.
  void key(const std::string& name) { xdotool({"key", "--clearmodifiers", name}); }

  Log log_;
  std::vector<BYTE> bytes_;
  HWND dialog_ = nullptr;
};

TEST_F(DialogTest, ControlsStandAtTheirPixelRectangles) {
  struct Case {
    int id;
    RECT client_px;  // dialog units through 6 x 13 per 4 x 8, rounded
  };
  // Position and size are converted separately and then added. For 1001, x is 7 x 6/4 = 10.5,
  // rounded to 11, and the width 171 x 6/4 = 256.5, rounded to 257, so the right edge is 268.
  // Converting the edge 178 directly would give 267.
  const Case cases[] = {
      {1005, {110, 328, 185, 351}},  // 73,202 50x14
      {IDOK, {192, 328, 267, 351}},  // 128,202 50x14
      {1001, {11, 26, 268, 112}},    // 7,16 171x53
      {1002, {11, 133, 268, 219}},   // 7,82 171x53
      {kEditId, {11, 236, 268, 256}},
  };
  RECT client;
  ASSERT_TRUE(GetClientRect(dialog_, &client));
  // 185 x 6/4 = 277.5 is rounded to 278, and 223 x 13/8 = 362.375 to 362. The caption isn't part
  // of the client area.
  EXPECT_EQ(client.right, 278);
  EXPECT_EQ(client.bottom, 362);
  for (const auto& c : cases) {
    HWND h = item(c.id);
    ASSERT_TRUE(h) << c.id;
    EXPECT_EQ(GetDlgCtrlID(h), c.id);
    RECT r;
    ASSERT_TRUE(GetWindowRect(h, &r));
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    // GetWindowRect answers in screen coordinates, so both corners are taken back to the dialog's
    // client area.
    ScreenToClient(dialog_, &tl);
    ScreenToClient(dialog_, &br);
    EXPECT_EQ(tl.x, c.client_px.left) << c.id;
    EXPECT_EQ(tl.y, c.client_px.top) << c.id;
    EXPECT_EQ(br.x, c.client_px.right) << c.id;
    EXPECT_EQ(br.y, c.client_px.bottom) << c.id;
    // GTK puts the widget exactly there.
    GtkAllocation a;
    gtk_widget_get_allocation(widget_of(h), &a);
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(widget_of(h), client_widget_of(dialog_), 0, 0, &x, &y);
    EXPECT_EQ(x, c.client_px.left) << c.id;
    EXPECT_EQ(y, c.client_px.top) << c.id;
    EXPECT_EQ(a.width, c.client_px.right - c.client_px.left) << c.id;
    EXPECT_EQ(a.height, c.client_px.bottom - c.client_px.top) << c.id;
  }
  RECT map{73, 202, 123, 216};
  // The rectangle holds the edges of the Refresh button: 73 becomes 110, and the bottom edge 216 x
  // 13/8 = 351.
  ASSERT_TRUE(MapDialogRect(dialog_, &map));
  EXPECT_EQ(map.left, 110);
  EXPECT_EQ(map.bottom, 351);
  // The browser control's class is not registered: it is left out, the dialog stands.
  EXPECT_EQ(item(1000), nullptr);
  char text[32];
  GetWindowTextA(item(1005), text, sizeof text);
  EXPECT_STREQ(text, "&Refresh");
  GetWindowTextA(dialog_, text, sizeof text);
  EXPECT_STREQ(text, "Probelet");
}

// The asserted position is that of the whole window: the height is the client height of 362 plus
// the caption. Across, (1024 - 278) / 2 = 373.
TEST_F(DialogTest, OpensCentredInTheWorkArea) {
  RECT r, work;
  ASSERT_TRUE(GetWindowRect(dialog_, &r));
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  MONITORINFO info{sizeof(MONITORINFO), {}, {}, 0};
  ASSERT_TRUE(GetMonitorInfoA(MonitorFromWindow(dialog_, MONITOR_DEFAULTTONEAREST), &info));
  EXPECT_EQ(info.rcWork.right, work.right);
  EXPECT_EQ(info.dwFlags, static_cast<DWORD>(MONITORINFOF_PRIMARY));
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(r.right - r.left, 278);
  EXPECT_EQ(r.bottom - r.top, 362 + caption_height());
  EXPECT_EQ(r.left, (1024 - 278) / 2);
  EXPECT_EQ(r.top, (768 - (362 + caption_height())) / 2);
  // Asks GDK where the window really is, so the layer's own rectangle isn't merely compared with
  // itself.
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(widget_of(dialog_)), &x, &y);
  EXPECT_EQ(x, r.left);
  EXPECT_EQ(y, r.top);
}

// Steps through the controls with real Tab keys and waits after each one until the focus has
// arrived, since the next key depends on it. The last step forward wraps from the edit field to
// Refresh.
TEST_F(DialogTest, TabOrderFollowsTheTemplate) {
  EXPECT_EQ(GetFocus(), item(1005));  // WM_INITDIALOG returned TRUE
  const int forward[] = {IDOK, 1001, 1002, kEditId, 1005};
  for (int id : forward) {
    key("Tab");
    ASSERT_TRUE(pump_until(dialog_, [&] { return GetFocus() == item(id); })) << "tab to " << id;
  }
  key("shift+Tab");
  ASSERT_TRUE(pump_until(dialog_, [&] { return GetFocus() == item(kEditId); }));
  // Checks the GTK focus as well, which is separate from what GetFocus reports.
  EXPECT_TRUE(gtk_widget_has_focus(widget_of(item(kEditId))));
}

TEST_F(DialogTest, EnterEscapeAndTheCloseBox) {
  struct Case {
    int focus;
    const char* keys;
    int command;
  };
  // Enter: the focused push button, else the default button; Escape: Cancel.
  const Case cases[] = {
      {1001, "Return", 1005},
      {kEditId, "Return", 1005},
      {IDOK, "Return", IDOK},
      {1002, "Escape", IDCANCEL},
  };
  for (const auto& c : cases) {
    // The log is cleared after the focus change and before the key, so the exact comparison below
    // also catches a second command from the same key.
    SetFocus(item(c.focus));
    log_.commands.clear();
    key(c.keys);
    ASSERT_TRUE(pump_until(dialog_, [&] { return !log_.commands.empty(); })) << c.keys;
    EXPECT_EQ(log_.commands, std::vector<int>{c.command}) << c.keys << " on " << c.focus;
  }
  // After the round with the focus on the Close button, Refresh is still the dialog's default
  // button.
  EXPECT_EQ(SendMessageA(dialog_, DM_GETDEFID, 0, 0), MAKELRESULT(1005, DC_HASDEFID));

  log_.commands.clear();
  // The close box takes three steps, each logged once: WM_SYSCOMMAND with SC_CLOSE, then WM_CLOSE,
  // then the Cancel command. The dialog has no Cancel button, yet the command comes.
  click(caption_part(dialog_, CaptionPart::close));
  ASSERT_TRUE(pump_until(dialog_, [&] { return !log_.commands.empty(); }));
  EXPECT_EQ(log_.closes, 1);
  EXPECT_EQ(log_.syscommands, std::vector<WPARAM>{SC_CLOSE});
  EXPECT_EQ(log_.commands, std::vector<int>{IDCANCEL});
  EXPECT_TRUE(IsWindow(dialog_));  // the procedure decides; it did not end the dialog
}

TEST_F(DialogTest, ClickingAButtonSendsItsCommand) {
  click(widget_of(item(IDOK)));
  ASSERT_TRUE(pump_until(dialog_, [&] { return !log_.commands.empty(); }));
  EXPECT_EQ(log_.commands, std::vector<int>{IDOK});
  // A disabled button must swallow the click. As nothing is expected to happen, there is no
  // condition to wait for, and settle below takes its place.
  EnableWindow(item(IDOK), FALSE);
  EXPECT_FALSE(IsWindowEnabled(item(IDOK)));
  log_.commands.clear();
  click(widget_of(item(IDOK)));
  // Once settled the click has been handled: a command would be logged by now.
  settle(dialog_);
  EXPECT_TRUE(log_.commands.empty());
}

TEST_F(DialogTest, ListViewRowsInInsertionOrder) {
  HWND list = item(1002);
  for (auto [index, name, width] : {std::tuple{0, "Item", 100}, std::tuple{1, "Value", 150}}) {
    LVCOLUMNA col{};
    col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    col.fmt = LVCFMT_LEFT;
    col.cx = width;
    col.pszText = const_cast<LPSTR>(name);
    col.iSubItem = index;
    // The answer is the index at which the column went in.
    EXPECT_EQ(SendMessageA(list, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&col)), index);
  }
  EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0), 150);
  // Inserts the row with its label, then sets column 1 in a second step at the row the list
  // answered, which may differ from the one asked for. Returns that row.
  auto insert = [&](int row, const char* label, const char* value) {
    LVITEMA it{};
    it.mask = LVIF_TEXT;
    it.iItem = row;
    it.pszText = const_cast<LPSTR>(label);
    LRESULT at = SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
    LVITEMA sub{};
    sub.iSubItem = 1;
    sub.pszText = const_cast<LPSTR>(value);
    EXPECT_TRUE(SendMessageA(list, LVM_SETITEMTEXTA, at, reinterpret_cast<LPARAM>(&sub)));
    return at;
  };
  // The buffer starts as "untouched", so an empty string in the result shows that the list wrote a
  // terminator and didn't just leave the buffer alone.
  auto read = [&](int row, int sub) {
    char buffer[128] = "untouched";
    LVITEMA it{};
    it.iSubItem = sub;
    it.pszText = buffer;
    it.cchTextMax = sizeof buffer;
    SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&it));
    return std::string(buffer);
  };
  // Fills the list three times over, as a refresh would; rows left behind by an earlier round
  // would show up in the count of 3.
  for (int refresh = 0; refresh < 3; ++refresh) {
    EXPECT_TRUE(SendMessageA(list, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(insert(0, "Vendor", "Acme"), 0);
    EXPECT_EQ(insert(1, "Version", "1.2"), 1);
    EXPECT_EQ(insert(2, "Release date", "01/02/2003"), 2);
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 3);
  }
  EXPECT_EQ(insert(1, "Inserted", "x"), 1);  // rows keep order, no sorting
  EXPECT_EQ(insert(99, "Last", "y"), 4);     // past the end appends
  const char* expected[][2] = {{"Vendor", "Acme"},
                               {"Inserted", "x"},
                               {"Version", "1.2"},
                               {"Release date", "01/02/2003"},
                               {"Last", "y"}};
  for (int row = 0; row < 5; ++row) {
    EXPECT_EQ(read(row, 0), expected[row][0]);
    EXPECT_EQ(read(row, 1), expected[row][1]);
  }
  EXPECT_EQ(read(7, 0), "");  // no such row
  // A small buffer gets a cut, terminated copy.
  char small[4];
  LVITEMA it{};
  it.pszText = small;
  it.cchTextMax = sizeof small;
  // The answer is the number of characters copied without the terminator: "Release date" in four
  // bytes is "Rel" and a zero, so 3.
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMTEXTA, 3, reinterpret_cast<LPARAM>(&it)), 3);
  EXPECT_STREQ(small, "Rel");
  // The GTK view shows the same rows.
  GtkWidget* scroller = widget_of(list);
  // The control's widget is a scroller; the tree view with the model is its only child.
  GtkTreeView* view = GTK_TREE_VIEW(gtk_bin_get_child(GTK_BIN(scroller)));
  GtkTreeModel* model = gtk_tree_view_get_model(view);
  EXPECT_EQ(gtk_tree_model_iter_n_children(model, nullptr), 5);
  EXPECT_EQ(gtk_tree_view_get_n_columns(view), 2u);
  // Removes "Inserted", so "Version" moves up from row 2 to row 1.
  EXPECT_TRUE(SendMessageA(list, LVM_DELETEITEM, 1, 0));
  EXPECT_EQ(read(1, 0), "Version");
  EXPECT_TRUE(SendMessageA(list, LVM_DELETEALLITEMS, 0, 0));
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(gtk_tree_model_iter_n_children(model, nullptr), 0);
}

TEST_F(DialogTest, SetWindowPosAndTheRectangles) {
  const int caption = caption_height();
  ASSERT_GT(caption, 0);
  ASSERT_TRUE(SetWindowPos(dialog_, nullptr, 10, 20, 300, 400, SWP_NOZORDER));
  RECT w, c;
  GetWindowRect(dialog_, &w);
  GetClientRect(dialog_, &c);
  EXPECT_EQ(w.left, 10);
  EXPECT_EQ(w.top, 20);
  EXPECT_EQ(w.right, 310);
  EXPECT_EQ(w.bottom, 420);
  EXPECT_EQ(c.right, 300);
  EXPECT_EQ(c.bottom + caption, w.bottom - w.top);
  // WM_SIZE has to arrive during the SetWindowPos call, since nothing has been pumped in between.
  // It carries the client size: the full width, and the height less the caption.
  ASSERT_EQ(log_.sizes.size(), 1u);
  EXPECT_EQ(log_.sizes[0], std::make_pair(300, 400 - caption));
  EXPECT_EQ(log_.size_kinds[0], static_cast<WPARAM>(SIZE_RESTORED));
  POINT origin{0, 0};
  ClientToScreen(dialog_, &origin);
  EXPECT_EQ(origin.x, 10);
  EXPECT_EQ(origin.y, 20 + caption);

  // Only the height: the position stays; no size change, no WM_SIZE.
  SetWindowPos(dialog_, nullptr, 0, 0, 300, 500, SWP_NOZORDER | SWP_NOMOVE);
  SetWindowPos(dialog_, nullptr, 50, 60, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
  GetWindowRect(dialog_, &w);
  EXPECT_EQ(w.left, 50);
  EXPECT_EQ(w.top, 60);
  EXPECT_EQ(w.bottom - w.top, 500);
  // Two after three calls: the change to a height of 500 sent one more, the pure move none.
  EXPECT_EQ(log_.sizes.size(), 2u);
  // The layer's rectangles change at once, but GTK and the display follow only when the loop runs.
  ASSERT_TRUE(pump_until(dialog_, [&] {
    GtkAllocation a;
    gtk_widget_get_allocation(widget_of(dialog_), &a);
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget_of(dialog_)), &x, &y);
    return a.width == 300 && a.height == 500 && x == 50 && y == 60;
  }));
  GtkAllocation ca;
  gtk_widget_get_allocation(client_widget_of(dialog_), &ca);
  EXPECT_EQ(ca.height, 500 - caption);

  // A child moves in client coordinates.
  HWND list = item(1001);
  // Position 0,0 of the client area is 50 across and 60 plus the caption down on the screen,
  // because the dialog itself stands at 50,60.
  SetWindowPos(list, nullptr, 0, 0, 100, 50, SWP_NOZORDER);
  RECT lr;
  GetWindowRect(list, &lr);
  EXPECT_EQ(lr.left, 50);
  EXPECT_EQ(lr.top, 60 + caption);
  EXPECT_EQ(lr.right - lr.left, 100);
  lumatap::win32::center_in_work_area(dialog_);
  GetWindowRect(dialog_, &w);
  // (1024 - 300) / 2 = 362 and (768 - 500) / 2 = 134.
  EXPECT_EQ(w.left, (1024 - 300) / 2);
  EXPECT_EQ(w.top, (768 - 500) / 2);
  // Taller than the work area: the top edge stays at the top.
  SetWindowPos(dialog_, nullptr, 0, 0, 300, 900, SWP_NOZORDER | SWP_NOMOVE);
  lumatap::win32::center_in_work_area(dialog_);
  GetWindowRect(dialog_, &w);
  // Plain centring would put the top at (768 - 900) / 2 = -66 and the caption out of reach, so it
  // is held at 0.
  EXPECT_EQ(w.top, 0);
}

// True once GTK has laid out both the window and its client area, which is shorter by the caption.
bool allocated_to(HWND top, int width, int height) {
  GtkAllocation a;
  gtk_widget_get_allocation(widget_of(top), &a);
  GtkAllocation c;
  gtk_widget_get_allocation(client_widget_of(top), &c);
  return a.width == width && a.height == height && c.height == height - caption_height();
}

// A new size, a new position or both, asked for the way the browser dialog's
// fit does it (the size, then the position), reach the display as one
// request, sizes allowed by the hints a window manager goes by, in the loop's
// next round and so before GTK's next frame; GTK then lays the window out at
// that size.
TEST_F(DialogTest, ARefitReachesTheDisplayInOneRequestBeforeTheNextFrame) {
  struct Case {
    const char* name;
    int dx, dy, dheight;
  };
  // The changes add up, as each case starts from the rectangle the one before left behind.
  const Case cases[] = {
      {"taller and moved up", 0, -40, 80},
      {"shorter and moved down", 0, 30, -60},
      {"only taller", 0, 0, 50},
      {"only moved", 25, 15, 0},
  };
  // Looks at the window from the display's side, so the checks don't depend on what the layer
  // believes.
  DisplayWatch watch(gtk_widget_get_window(widget_of(dialog_)));
  ASSERT_TRUE(watch.ok());
  GdkFrameClock* clock = gtk_widget_get_frame_clock(widget_of(dialog_));
  ASSERT_TRUE(clock);
  int layouts = 0;
  gulong id = g_signal_connect(clock, "layout",
                               G_CALLBACK(+[](GdkFrameClock*, gpointer data) { ++*static_cast<int*>(data); }),
                               &layouts);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RECT r;
    GetWindowRect(dialog_, &r);
    // The case assumes that layer and display agree at the start; the assertion below stops the
    // test if they don't.
    const ScreenGeometry before{r.left, r.top, r.right - r.left, r.bottom - r.top};
    const ScreenGeometry want{before.x + c.dx, before.y + c.dy, before.width, before.height + c.dheight};
    ASSERT_EQ(watch.now(), before);
    // The result is thrown away: it takes off the configure events seen so far, so just those of
    // this case are counted at the end.
    watch.configures();
    layouts = 0;
    // Size and position are set by two calls, and a case with both must still reach the display as
    // a single request.
    if (c.dheight) SetWindowPos(dialog_, nullptr, 0, 0, want.width, want.height, SWP_NOZORDER | SWP_NOMOVE);
    if (c.dx || c.dy) SetWindowPos(dialog_, nullptr, want.x, want.y, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    // Rounds of the loop, each followed by a round trip of the layer's own
    // connection, which the display then has served up to there.
    for (int i = 0; i < 10; ++i) {
      // The comparison comes before the loop's next round, so the loop stops at the first round
      // that brought the window to its target. Ten rounds are the limit.
      gdk_display_sync(gdk_display_get_default());
      if (watch.now() == want) break;
      g_main_context_iteration(nullptr, FALSE);
    }
    // No layout phase has run yet, so the request went out ahead of GTK's next frame.
    EXPECT_EQ(layouts, 0);
    EXPECT_EQ(watch.now(), want);
    // The size hints have to admit the new size, or a window manager could refuse it.
    EXPECT_TRUE(watch.size_fixed_at(want.width, want.height));
    ASSERT_TRUE(pump_until(dialog_, [&] { return allocated_to(dialog_, want.width, want.height); }));
    EXPECT_EQ(watch.now(), want);
    auto seen = watch.configures();
    // Counted only after the layout, so a second request sent by GTK's own resizing would be
    // caught too.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], want);
  }
  g_signal_handler_disconnect(clock, id);
}

// A refit that comes while GDK holds back the display's events (between the
// frame clock's flush and paint steps, where the browser's messages come in)
// must not stop the window: the display's answer is still read, the window is
// laid out at its new size and goes on painting.
TEST_F(DialogTest, ARefitBetweenTheFrameClocksStepsDoesNotStopTheWindow) {
  DisplayWatch watch(gtk_widget_get_window(widget_of(dialog_)));
  ASSERT_TRUE(watch.ok());
  GtkWidget* top = widget_of(dialog_);
  GdkFrameClock* clock = gtk_widget_get_frame_clock(top);
  ASSERT_TRUE(clock);
  RECT r;
  GetWindowRect(dialog_, &r);
  // Shared by the signal handlers and the idle callback. asked makes the refit happen once, done
  // tells the test that it ran, and paints counts frames. The target moves the top up by 30 and
  // the bottom down by 30, so the window grows by 60.
  struct Refit {
    HWND dialog;
    RECT to;
    bool asked = false, done = false;
    int paints = 0;
  } refit{dialog_, RECT{r.left, r.top - 30, r.right, r.bottom + 30}};
  // The handler doesn't resize the window itself but queues an idle callback at default priority.
  // That is above the priority of GDK's redrawing, so the callback gets its turn between the flush
  // and the paint step.
  gulong flush = g_signal_connect(clock, "flush-events", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                                    auto* f = static_cast<Refit*>(data);
                                    if (f->asked) return;
                                    f->asked = true;
                                    // Where a message of the web process is handled.
                                    g_idle_add_full(
                                        G_PRIORITY_DEFAULT,
                                        +[](gpointer d) -> gboolean {
                                          auto* g = static_cast<Refit*>(d);
                                          SetWindowPos(g->dialog, nullptr, 0, 0, g->to.right - g->to.left,
                                                       g->to.bottom - g->to.top, SWP_NOZORDER | SWP_NOMOVE);
                                          SetWindowPos(g->dialog, nullptr, g->to.left, g->to.top, 0, 0,
                                                       SWP_NOZORDER | SWP_NOSIZE);
                                          g->done = true;
                                          return G_SOURCE_REMOVE;
                                        },
                                        f, nullptr);
                                  }),
                                  &refit);
  gulong paint = g_signal_connect(
      clock, "after-paint",
      G_CALLBACK(+[](GdkFrameClock*, gpointer data) { ++static_cast<Refit*>(data)->paints; }), &refit);
  // What pointer motion does: GDK compresses it up to the next frame, and
  // holds back events from the flush step to the paint step.
  gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_FLUSH_EVENTS);
  const int width = r.right - r.left, height = r.bottom - r.top + 60;
  ASSERT_TRUE(pump_until(dialog_, [&] { return refit.done; }));
  EXPECT_TRUE(pump_until(dialog_, [&] { return allocated_to(dialog_, width, height); }));
  EXPECT_EQ(watch.now(), (ScreenGeometry{r.left, r.top - 30, width, height}));
  // Counted from here, after the new layout: one more frame must follow the redraw asked for
  // below, which a stalled frame clock wouldn't deliver.
  int paints = refit.paints;
  gtk_widget_queue_draw(top);
  EXPECT_TRUE(pump_until(dialog_, [&] { return refit.paints > paints; }));
  // Both handlers point at refit on this stack, so they are removed before the test ends.
  g_signal_handler_disconnect(clock, flush);
  g_signal_handler_disconnect(clock, paint);
}

TEST_F(DialogTest, MinimisedWindowPaintsItsIcon) {
  lumatap::RgbaImage red;
  red.width = red.height = 32;
  red.pixels.resize(32 * 32 * 4);
  // Sets red and alpha in each four-byte pixel; green and blue stay 0 from the resize.
  for (size_t i = 0; i < red.pixels.size(); i += 4) {
    red.pixels[i] = 255;
    red.pixels[i + 3] = 255;
  }
  HICON icon = create_icon({red});
  log_.paint_icon = icon;
  SendMessageA(dialog_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  EXPECT_EQ(SendMessageA(dialog_, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(icon));
  // The state changes during the call: IsIconic and the logged size kind are checked without
  // pumping.
  ShowWindow(dialog_, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(dialog_));
  ASSERT_FALSE(log_.size_kinds.empty());
  EXPECT_EQ(log_.size_kinds.back(), static_cast<WPARAM>(SIZE_MINIMIZED));
  // Draw the client area off screen: WM_PAINT runs with a device context on it.
  // The controls would cover the icon; a minimised window shows none of them.
  for (HWND c = GetWindow(dialog_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ShowWindow(c, SW_HIDE);
  settle(dialog_);
  GtkWidget* client = client_widget_of(dialog_);
  // As large as the client area, 278 x 362, so that the coordinates in the picture are client
  // coordinates.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 278, 362);
  cairo_t* cr = cairo_create(s);
  // Draws the widget into the picture, which sends WM_PAINT to recording_proc and so runs its
  // BeginPaint and DrawIcon branch.
  gtk_widget_draw(client, cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  EXPECT_GE(log_.paints, 1);
  // An RGB24 pixel takes 32 bits, of which the top byte is unused and is masked off. Rows are the
  // stride apart, which need not be the width times four.
  auto pixel = [&](int x, int y) {
    return *reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                        y * cairo_image_surface_get_stride(s) + x * 4) &
           0xFFFFFF;
  };
  // x = (278 - 32 + 1) / 2 = 123, y = (362 - 32 + 1) / 2 = 165.
  EXPECT_EQ(pixel(123, 165), 0xFF0000u);
  // The last icon pixel: 123 + 31 = 154 and 165 + 31 = 196. The points 122 and 155 checked next
  // lie just outside it.
  EXPECT_EQ(pixel(154, 196), 0xFF0000u);
  EXPECT_EQ(pixel(122, 165), 0xD4D0C8u);  // erased to the 3-D face colour
  EXPECT_EQ(pixel(155, 165), 0xD4D0C8u);
  cairo_surface_destroy(s);
  ShowWindow(dialog_, SW_RESTORE);
  EXPECT_FALSE(IsIconic(dialog_));
  EXPECT_EQ(log_.size_kinds.back(), static_cast<WPARAM>(SIZE_RESTORED));
  DestroyIcon(icon);
}

// The Ctrl filter of the configuration dialog, as a pre-translation hook.
struct CtrlFilter {
  // Follows the Ctrl key by its own key-down and key-up messages, so it has to see both, even when
  // it lets them pass.
  bool held = false;
  bool active = true;
  // Not owned. Messages are recorded before active is looked at, so a switched-off filter still
  // records.
  std::vector<std::pair<UINT, WPARAM>>* seen;
  // Returning true consumes the message, so the dialog and the widget never see it. With Ctrl
  // held, a key-down of A is consumed, while C, V and X go through; key-up messages always go
  // through.
  bool operator()(MSG& m) {
    if (m.message == WM_KEYDOWN || m.message == WM_KEYUP || m.message == WM_SYSKEYDOWN)
      seen->emplace_back(m.message, m.wParam);
    if (!active) return false;
    if (m.message == WM_KEYDOWN && m.wParam == VK_CONTROL) held = true;
    if (m.message == WM_KEYUP && m.wParam == VK_CONTROL) held = false;
    if (m.message == WM_KEYDOWN && m.wParam != VK_CONTROL && held)
      return !(m.wParam == 'C' || m.wParam == 'V' || m.wParam == 'X');
    return false;
  }
};

TEST_F(DialogTest, PreTranslationSeesKeysBeforeTheWidget) {
  struct Case {
    bool filter;
    const char* keys;
    bool selected_all;
    const char* text;
  };
  // The cases share one entry and build on each other: q is typed after "hello", and the cut comes
  // last because it empties the field.
  const Case cases[] = {
      {true, "ctrl+a", false, "hello"},  // consumed: the entry never selects
      {false, "ctrl+a", true, "hello"},  // passed on: the entry selects all
      {true, "q", false, "helloq"},      // plain keys reach the entry
      {true, "ctrl+x", false, ""},       // cut passes the filter and empties the entry
  };
  HWND edit = item(kEditId);
  GtkEditable* entry = GTK_EDITABLE(widget_of(edit));
  std::vector<std::pair<UINT, WPARAM>> seen;
  CtrlFilter filter{false, true, &seen};
  // Wrapped by reference, so switching active below reaches the filter in use and held isn't kept
  // in a copy.
  std::function<bool(MSG&)> f = std::ref(filter);
  for (const auto& c : cases) {
    SetFocus(edit);
    if (c.keys == std::string("ctrl+x"))
      gtk_editable_select_region(entry, 0, -1);
    else
      gtk_editable_select_region(entry, 5, 5);
    filter.active = c.filter;
    seen.clear();
    key(c.keys);
    // The key-up ends the wait: Ctrl for the combinations, Q for the plain key. Until then, keys
    // of this case could still arrive in the next.
    ASSERT_TRUE(pump_until(
        dialog_,
        [&] {
          return !seen.empty() && seen.back().first == WM_KEYUP &&
                 (seen.back().second == VK_CONTROL || seen.back().second == 'Q');
        },
        f))
        << c.keys;
    settle(dialog_);
    int start = 0, end = 0;
    bool selection = gtk_editable_get_selection_bounds(entry, &start, &end);
    // A selection counts as "all" when it starts at 0 and isn't empty, which tells it from the
    // caret placed at 5 before the key.
    EXPECT_EQ(selection && start == 0 && end > 0, c.selected_all) << c.keys;
    if (c.keys == std::string("ctrl+a")) {
      // Ctrl has to arrive before the letter, since the filter learns from it that the letter
      // belongs to a combination.
      ASSERT_GE(seen.size(), 2u);
      EXPECT_EQ(seen[0], std::make_pair(static_cast<UINT>(WM_KEYDOWN), static_cast<WPARAM>(VK_CONTROL)));
      EXPECT_EQ(seen[1], std::make_pair(static_cast<UINT>(WM_KEYDOWN), static_cast<WPARAM>('A')));
    }
    char* text = gtk_editable_get_chars(entry, 0, -1);
    EXPECT_STREQ(text, c.text) << c.keys;
    g_free(text);
  }
  // Alt combinations arrive as system keys.
  seen.clear();
  filter.active = false;
  key("alt+F5");
  ASSERT_TRUE(pump_until(
      dialog_,
      [&] {
        for (auto& s : seen)
          if (s.first == WM_SYSKEYDOWN && s.second == VK_F5) return true;
        return false;
      },
      f));
}

TEST_F(DialogTest, SystemMenuModelAndChoosingAnItem) {
  HMENU menu = GetSystemMenu(dialog_, FALSE);
  ASSERT_TRUE(menu);
  // Asking again gives the same menu, so changes made through one handle are there the next time.
  EXPECT_EQ(GetSystemMenu(dialog_, FALSE), menu);
  // The separator counts as an item with the id 0xFFFFFFFF, so it has a position of its own, 5.
  const UINT ids[] = {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, 0xFFFFFFFF, SC_CLOSE};
  ASSERT_EQ(GetMenuItemCount(menu), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(GetMenuItemID(menu, i), ids[i]) << i;
  char text[64];
  EXPECT_GT(GetMenuStringA(menu, SC_CLOSE, text, sizeof text, MF_BYCOMMAND), 0);
  EXPECT_STREQ(text, "&Close\tAlt+F4");
  EXPECT_EQ(GetMenuState(menu, 5, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));

  // The answer is the state before the call: greying Size answers enabled the first time and
  // greyed the second. An unknown id answers 0xFFFFFFFF.
  EXPECT_EQ(EnableMenuItem(menu, SC_MAXIMIZE, MF_BYCOMMAND | MF_GRAYED), static_cast<UINT>(MF_ENABLED));
  EXPECT_EQ(EnableMenuItem(menu, SC_SIZE, MF_BYCOMMAND | MF_GRAYED), static_cast<UINT>(MF_ENABLED));
  EXPECT_EQ(EnableMenuItem(menu, SC_SIZE, MF_BYCOMMAND | MF_GRAYED), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(menu, SC_MAXIMIZE, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(menu, SC_MOVE, MF_BYCOMMAND), static_cast<UINT>(MF_ENABLED));
  EXPECT_EQ(EnableMenuItem(menu, 0x1234, MF_BYCOMMAND | MF_GRAYED), 0xFFFFFFFFu);
  ASSERT_TRUE(AppendMenuA(menu, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 0x0010, "&About Probelet..."));
  EXPECT_EQ(GetMenuItemCount(menu), 9);
  EXPECT_EQ(GetMenuItemID(menu, 8), 0x10u);

  // The caption icon opens it; greyed items are insensitive.
  click(caption_part(dialog_, CaptionPart::icon));
  ASSERT_TRUE(pump_until(dialog_, [] { return open_system_menu() != nullptr; }));
  settle(dialog_);
  // The caller frees the list but not the widgets in it, so about can still be used after
  // g_list_free.
  GList* children = gtk_container_get_children(GTK_CONTAINER(open_system_menu()));
  ASSERT_EQ(g_list_length(children), 9u);
  auto nth = [&](int i) { return GTK_WIDGET(g_list_nth_data(children, i)); };
  EXPECT_FALSE(gtk_widget_get_sensitive(nth(4)));  // Maximize, greyed
  EXPECT_FALSE(gtk_widget_get_sensitive(nth(2)));  // Size
  EXPECT_TRUE(gtk_widget_get_sensitive(nth(1)));   // Move
  EXPECT_TRUE(gtk_widget_get_sensitive(nth(8)));   // About
  GtkWidget* about = nth(8);
  g_list_free(children);
  click(about);
  ASSERT_TRUE(pump_until(dialog_, [&] { return !log_.syscommands.empty(); }));
  // on_about isn't set here, so the command is only logged and no box opens.
  EXPECT_EQ(log_.syscommands, std::vector<WPARAM>{0x10});

  // Alt+Space opens it from the keyboard; Escape closes it again.
  ASSERT_TRUE(pump_until(dialog_, [] { return open_system_menu() == nullptr; }));
  // The previous menu has to be gone by now, or the wait for an open one would end at once with
  // the old one.
  key("alt+space");
  ASSERT_TRUE(pump_until(dialog_, [] { return open_system_menu() != nullptr; }));
  key("Escape");
  ASSERT_TRUE(pump_until(dialog_, [] { return open_system_menu() == nullptr; }));
  EXPECT_TRUE(log_.commands.empty());  // the menu took the Escape, not the dialog

  // The Close item ends up as WM_CLOSE, then the Cancel command.
  SendMessageA(dialog_, WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_TRUE(pump_until(dialog_, [&] { return !log_.commands.empty(); }));
  EXPECT_EQ(log_.closes, 1);
  EXPECT_EQ(log_.commands, std::vector<int>{IDCANCEL});
}

// A message of the tests' own, which lets a dialog procedure carry on from inside its loop.
constexpr UINT kStep = WM_APP + 1;

// A small box like an About box: OK is the default button, Other a second one.
DialogSpec about_dialog() {
  DialogSpec d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  d.cx = 217;
  d.cy = 55;
  d.title = "About";
  d.items = {
      {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 178, 7, 32, 14, IDOK, WORD(0x80), "OK", {}},
      {WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 178, 30, 32, 14, 1005, WORD(0x80), "Other", {}},
  };
  return d;
}

// Ends with the command it is given, after `input` has been sent to it once it is up.
struct AboutBox {
  std::function<void(HWND)> input;
  bool sent = false;
  bool owner_enabled = true;  // while it was up
};

// Waits until the box can take real input, sends it once through box->input, and ends with the id
// of whatever command that leads to. kStep is the repeated attempt.
INT_PTR about_proc(HWND d, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_INITDIALOG) SetWindowLongPtrA(d, DWLP_USER, lparam);
  auto* box = reinterpret_cast<AboutBox*>(GetWindowLongPtrA(d, DWLP_USER));
  if (!box) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
    case kStep: {
      GtkWidget* w = widget_of(d);
      // Input sent too early would go to the owner or to the menu that is still closing, so the
      // box must be mapped, active and focused, with no menu open. Otherwise a one-shot timer
      // posts kStep again after 5 ms.
      if (!box->sent && gtk_widget_get_mapped(w) && gtk_window_is_active(GTK_WINDOW(w)) &&
          shown_with_focus(gtk_widget_get_window(w)) && !open_system_menu()) {
        // Set before the input is sent, so a later kStep can't send it a second time.
        box->sent = true;
        box->owner_enabled = IsWindowEnabled(GetWindow(d, GW_OWNER));
        box->input(d);
      } else if (!box->sent) {
        // Look again later, leaving the loop free to serve GTK meanwhile.
        g_timeout_add(
            5, [](gpointer h) { return PostMessageA(static_cast<HWND>(h), kStep, 0, 0), G_SOURCE_REMOVE; },
            d);
      }
      return TRUE;
    }
    case WM_COMMAND:
      EndDialog(d, LOWORD(wparam));
      return TRUE;
    default:
      return FALSE;
  }
}

// Opens a modal box from within the owner's system command, by keyboard and by mouse, and answers
// it both ways. Each round then checks that the box got the input, that the owner was disabled
// meanwhile, and that the owner takes keys and clicks again.
TEST_F(DialogTest, ModalBoxFromASystemMenuItemTakesInputAndGivesItBack) {
  HMENU menu = GetSystemMenu(dialog_, FALSE);
  ASSERT_TRUE(AppendMenuA(menu, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 0x0010, "&About..."));
  auto about_bytes = build_ex(about_dialog());
  struct Case {
    const char* name;
    std::function<void()> open;
    std::function<void(HWND)> input;
    INT_PTR result;
  };
  auto by_keyboard = [this] {
    key("alt+space");
    ASSERT_TRUE(pump_until(dialog_, [] { return open_system_menu() != nullptr; }));
    key("Up");  // from the top it wraps to the last item
    key("Return");
  };
  auto by_mouse = [this] {
    click(caption_part(dialog_, CaptionPart::icon));
    ASSERT_TRUE(pump_until(dialog_, [] { return open_system_menu() != nullptr; }));
    settle(dialog_);
    GList* children = gtk_container_get_children(GTK_CONTAINER(open_system_menu()));
    GtkWidget* last = GTK_WIDGET(g_list_last(children)->data);
    g_list_free(children);
    click(last);
  };
  const Case cases[] = {
      {"keyboard, Enter", by_keyboard,
       [](HWND) {
         xdotool({"key", "--clearmodifiers", "Return"});
       },
       IDOK},
      {"mouse, click", by_mouse, [](HWND d) { click(widget_of(GetDlgItem(d, 1005))); }, 1005},
      {"keyboard, click", by_keyboard, [](HWND d) { click(widget_of(GetDlgItem(d, 1005))); }, 1005},
      {"mouse, Enter", by_mouse,
       [](HWND) {
         xdotool({"key", "--clearmodifiers", "Return"});
       },
       IDOK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AboutBox box{c.input};
    // Stands for "not finished": neither IDOK nor 1005, and also different from the -1 that a
    // failed dialog returns.
    INT_PTR result = -2;
    // Runs inside the dispatch of the menu command, so result changes only once the box's own loop
    // has ended. The captured box lives for one round, and the next round sets a new hook.
    log_.on_about = [&](HWND owner) {
      result = dialog_box_from_bytes(nullptr, about_bytes.data(), about_bytes.size(), nullptr, 0, owner,
                                     about_proc, reinterpret_cast<LPARAM>(&box));
    };
    log_.commands.clear();
    // A menu from the round before would satisfy the wait for an open menu in c.open too early.
    ASSERT_TRUE(pump_until(dialog_, [] { return open_system_menu() == nullptr; }));
    c.open();
    ASSERT_TRUE(pump_until(dialog_, [&] { return result != -2; })) << "the box did not end";
    EXPECT_TRUE(box.sent);
    EXPECT_EQ(result, c.result);
    EXPECT_FALSE(box.owner_enabled);
    EXPECT_TRUE(log_.commands.empty()) << "the owner saw the box's input";

    // The owner has its input back: the keyboard and the mouse.
    ASSERT_TRUE(IsWindowEnabled(dialog_));
    ASSERT_TRUE(pump_until(dialog_, [&] { return gtk_window_is_active(GTK_WINDOW(widget_of(dialog_))); }));
    click(widget_of(item(IDOK)));
    ASSERT_TRUE(pump_until(dialog_, [&] { return !log_.commands.empty(); })) << "a click on the owner";
    SetFocus(item(1001));
    key("Return");
    ASSERT_TRUE(pump_until(dialog_, [&] { return log_.commands.size() == 2; })) << "Enter on the owner";
    // The click gives IDOK. Enter with the focus on a list gives the default button, 1005.
    EXPECT_EQ(log_.commands, (std::vector<int>{IDOK, 1005}));
  }
  // The hook captured variables of the loop that no longer exist.
  log_.on_about = nullptr;
}

TEST_F(DialogTest, ScreenshotOfTheDialog) {
  HWND lists[] = {item(1001), item(1002)};
  const char* rows[][2] = {{"Base board product name", "LT-4000"}, {"Serial number", "0123456789"}};
  for (HWND list : lists) {
    for (auto [i, name, width] : {std::tuple{0, "Item", 100}, std::tuple{1, "Value", 150}}) {
      // Filled by position: mask, format, width and text, then the text length, the subitem index
      // and two unused members.
      LVCOLUMNA col{LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM,
                    LVCFMT_LEFT,
                    width,
                    const_cast<LPSTR>(name),
                    0,
                    i,
                    0,
                    0};
      SendMessageA(list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&col));
    }
    for (int r = 0; r < 2; ++r) {
      LVITEMA it{};
      it.mask = LVIF_TEXT;
      it.iItem = r;
      it.pszText = const_cast<LPSTR>(rows[r][0]);
      SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
      it.iSubItem = 1;
      it.pszText = const_cast<LPSTR>(rows[r][1]);
      // By now it.iSubItem is 1, so this sets the second column of the row just inserted.
      SendMessageA(list, LVM_SETITEMTEXTA, r, reinterpret_cast<LPARAM>(&it));
    }
  }
  // The icon comes from the test program's own resources, under the number 128.
  HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(128));
  ASSERT_TRUE(icon);
  SendMessageA(dialog_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessageA(dialog_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  settle(dialog_);
  std::string path = lumatap::test::artifacts_dir() + "/window_dialog.png";
  // The picture is kept among the artifacts to be looked at; the test itself only asks that the
  // file isn't empty.
  ASSERT_TRUE(DisplayEnvironment::display().screenshot(path));
  EXPECT_TRUE(std::filesystem::file_size(path) > 0);
}

// --- modal dialogs -------------------------------------------------------

struct ModalScript {
  // Called for kStep, not for WM_INITDIALOG, so the name is to be taken loosely: the dialog is
  // complete by then.
  std::function<void(HWND)> on_init;
  std::function<void(HWND, int)> on_command;
  // Filled in at WM_INITDIALOG, so a test can ask after the modal call whether the window still
  // exists.
  HWND dialog = nullptr;
};

INT_PTR script_proc(HWND d, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrA(d, DWLP_USER, lparam);
    auto* s = reinterpret_cast<ModalScript*>(lparam);
    s->dialog = d;
    // Posted, not sent: it is handled only when the modal loop runs, so on_init can end the dialog
    // or post a quit message from inside that loop.
    PostMessageA(d, kStep, 0, 0);
    return TRUE;
  }
  auto* s = reinterpret_cast<ModalScript*>(GetWindowLongPtrA(d, DWLP_USER));
  if (!s) return FALSE;
  if (msg == kStep && s->on_init) {
    s->on_init(d);
    return TRUE;
  }
  if (msg == WM_COMMAND && s->on_command) {
    s->on_command(d, LOWORD(wparam));
    return TRUE;
  }
  return FALSE;
}

TEST(ModalDialog, EndDialogResultAndTheDisabledOwner) {
  register_test_edit();
  auto bytes = build_ex(test_dialog());
  Log owner_log;
  HWND owner = create_dialog_from_bytes(nullptr, bytes.data(), bytes.size(), nullptr, 0, nullptr,
                                        recording_proc, reinterpret_cast<LPARAM>(&owner_log));
  ASSERT_TRUE(owner);
  // Starts with the value that would fail, so the check below also fails if on_init never ran.
  bool owner_enabled_inside = true;
  ModalScript script;
  script.on_init = [&](HWND d) {
    owner_enabled_inside = IsWindowEnabled(owner);
    // The command comes back through script_proc to on_command, which ends the dialog with 42.
    // That shows the result is the value given to EndDialog and not the id of the command, 1005.
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(1005, BN_CLICKED), 0);
  };
  script.on_command = [&](HWND d, int id) {
    if (id == 1005) EndDialog(d, 42);
  };
  INT_PTR r = DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), owner,
                                      script_proc, reinterpret_cast<LPARAM>(&script));
  EXPECT_EQ(r, 42);
  EXPECT_FALSE(owner_enabled_inside);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(IsWindow(script.dialog));
  DestroyWindow(owner);
}

// What WM_INITDIALOG does with the focus, and what it answers.
struct InitFocus {
  int set_focus_to = 0;  // 0: leaves the focus alone
  INT_PTR answer = TRUE;
};

// Reads its InitFocus straight from the creation parameter and stores nothing, which is enough
// because it handles no other message.
INT_PTR init_focus_proc(HWND d, UINT msg, WPARAM, LPARAM lparam) {
  if (msg != WM_INITDIALOG) return FALSE;
  auto* c = reinterpret_cast<InitFocus*>(lparam);
  if (c->set_focus_to) SetFocus(GetDlgItem(d, c->set_focus_to));
  return c->answer;
}

TEST(DialogInit, TheDefaultFocusIsSetOnlyWhenTheProcedureAnswersTrue) {
  register_test_edit();
  auto bytes = build_ex(test_dialog());
  struct Case {
    InitFocus init;
    int focus;
  };
  // The first tab stop is Refresh (1005).
  const Case cases[] = {
      {{0, TRUE}, 1005},
      {{kEditId, TRUE}, 1005},
      {{kEditId, FALSE}, kEditId},
      {{1002, FALSE}, 1002},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "focus " << c.init.set_focus_to << ", answer " << c.init.answer);
    InitFocus init = c.init;
    HWND d = create_dialog_from_bytes(nullptr, bytes.data(), bytes.size(), nullptr, 0, nullptr,
                                      init_focus_proc, reinterpret_cast<LPARAM>(&init));
    ASSERT_TRUE(d);
    EXPECT_EQ(GetFocus(), GetDlgItem(d, c.focus));
    ASSERT_TRUE(pump_until(d, [&] { return gtk_window_is_active(GTK_WINDOW(widget_of(d))); }));
    settle(d);
    // Checked a second time because GTK may move the focus on its own when the window is shown and
    // becomes active.
    EXPECT_EQ(GetFocus(), GetDlgItem(d, c.focus)) << "once shown";
    init.set_focus_to = 0;
    // Sends the message through the default dialog procedure, which must hand back the answer of
    // init_focus_proc unchanged. set_focus_to is 0, so the focus isn't touched.
    EXPECT_EQ(DefDlgProcA(d, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&init)), init.answer);
    DestroyWindow(d);
    pump_once(nullptr);
  }
}

TEST(ModalDialog, QuitMessageEndsTheLoopAndIsPostedAgain) {
  register_test_edit();
  auto bytes = build_ex(test_dialog());
  ModalScript script;
  script.on_init = [](HWND) { PostQuitMessage(5); };
  INT_PTR r = dialog_box_from_bytes(nullptr, bytes.data(), bytes.size(), nullptr, 0, nullptr, script_proc,
                                    reinterpret_cast<LPARAM>(&script));
  EXPECT_EQ(r, 0);
  EXPECT_FALSE(IsWindow(script.dialog));
  MSG msg;
  // The modal loop took the quit message to end itself and must have posted it again for the loop
  // outside. Taking it here also keeps it from ending the loop of a later test.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 5u);
}

TEST(ModalDialog, DialogBoxParamReadsTheTemplateAndItsInitRecord) {
  std::vector<ControlCreateInfo> created;
  // The callback captures created by reference, so the class is unregistered below before that
  // vector goes out of scope.
  register_control_class(kBrowserClass, [&](HWND, const ControlCreateInfo& info) {
    created.push_back(info);
    return ControlParts{gtk_drawing_area_new(), nullptr, nullptr};
  });
  ModalScript script;
  HWND icon_control = nullptr;
  script.on_init = [&](HWND d) {
    icon_control = GetDlgItem(d, 1009);
    EndDialog(d, IDOK);
  };
  // Template 102 comes from the program's resources, along with the record that carries data for
  // its controls.
  INT_PTR r = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(102), nullptr, script_proc,
                              reinterpret_cast<LPARAM>(&script));
  unregister_control_class(kBrowserClass);
  EXPECT_EQ(r, IDOK);
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].id, 1000);
  EXPECT_EQ(created[0].rect.left, 11);  // 7 du
  EXPECT_EQ(created[0].rect.top, 133);  // 82 du
  EXPECT_EQ(created[0].rect.right, 268);
  // The init data has to reach the control that it names when that control is created, here as a
  // single entry.
  ASSERT_EQ(created[0].init.size(), 1u);
  EXPECT_EQ(created[0].init[0].message, 0x0376);
  EXPECT_EQ(std::string(created[0].init[0].data.begin(), created[0].init[0].data.end()), "ABCDEFGH");
  EXPECT_TRUE(icon_control);
  // No template has the number 999, so no dialog is made and the answer is -1.
  EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(999), nullptr, script_proc, 0), -1);
}

// --- message boxes -------------------------------------------------------

TEST(MessageBox, LogsAndReturnsTheButtonPressed) {
  lumatap::test::TempDir dir("mb");
  std::string log_path = (dir / "messagebox.log").string();
  setenv("LUMATAP_MESSAGEBOX_LOG", log_path.c_str(), 1);
  struct Case {
    const char* text;
    UINT type;
    std::function<void(HWND)> press;
    int expected;
  };
  bool screenshot_taken = false;
  const Case cases[] = {
      {"This software requires a component that is missing.", MB_OK | MB_ICONEXCLAMATION,
       [&](HWND box) {
         ASSERT_TRUE(GetDlgItem(box, IDOK));
         EXPECT_FALSE(GetDlgItem(box, IDCANCEL));
         if (!screenshot_taken) {
           screenshot_taken = true;
           settle(box);
           DisplayEnvironment::display().screenshot(lumatap::test::artifacts_dir() +
                                                    "/window_message_box.png");
         }
         click(widget_of(GetDlgItem(box, IDOK)));  // a real click on OK
       },
       IDOK},
      {"Escape means OK here.", MB_OK,
       [](HWND) {
         xdotool({"key", "Escape"});
       },
       IDOK},
      {"Cancel?", MB_OKCANCEL,
       [](HWND) {
         xdotool({"key", "Escape"});
       },
       IDCANCEL},
      {"Yes or no?", MB_YESNO | MB_ICONQUESTION,
       [](HWND box) {
         // Escape and the close box do nothing without a Cancel button.
         PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
         PostMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0);
         // Posted after the two messages that must have no effect. If one of them closed the box,
         // the result wouldn't be IDNO.
         PostMessageA(GetDlgItem(box, IDNO), BM_CLICK, 0, 0);
       },
       IDNO},
      {"Default second", MB_YESNO | MB_DEFBUTTON2,
       [](HWND) {
         xdotool({"key", "Return"});
       },
       IDNO},
  };
  for (const auto& c : cases) {
    set_message_box_observer(c.press);
    EXPECT_EQ(MessageBoxA(nullptr, c.text, "Brisklet", c.type), c.expected) << c.text;
  }
  // The last observer refers to a variable of this test, so it is removed here.
  set_message_box_observer(nullptr);
  std::ifstream in(log_path);
  std::string first;
  std::getline(in, first);
  // 0x30 is MB_ICONEXCLAMATION; MB_OK adds nothing, as it is 0.
  EXPECT_EQ(first, "Brisklet|This software requires a component that is missing.|0x30");
  int lines = 1;
  for (std::string l; std::getline(in, l);) ++lines;
  EXPECT_EQ(lines, 5);
  unsetenv("LUMATAP_MESSAGEBOX_LOG");
}

// --- windows of registered classes -----------------------------------------

TEST(WindowClass, CreateWindowSendsCreateAndTextMessages) {
  // Static because a lambda without captures is needed for a plain function pointer, and such a
  // lambda can still reach a static. It is cleared in case the test is repeated in one run.
  static std::vector<UINT> seen;
  seen.clear();
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    seen.push_back(m);
    return DefWindowProcA(h, m, w, l);
  };
  wc.lpszClassName = "LumatapTestFrame";
  ASSERT_TRUE(RegisterClassA(&wc));
  // A second registration under the same name must fail.
  EXPECT_FALSE(RegisterClassA(&wc));
  HWND top = CreateWindowExA(0, "LumatapTestFrame", "Frame", WS_OVERLAPPEDWINDOW, 10, 10, 200, 150, nullptr,
                             nullptr, nullptr, nullptr);
  ASSERT_TRUE(top);
  EXPECT_EQ(seen.front(), static_cast<UINT>(WM_CREATE));
  // For a child window the menu argument carries the control id, here 7, which GetDlgCtrlID
  // returns below.
  HWND child = CreateWindowExA(0, "LumatapTestFrame", "", WS_CHILD | WS_VISIBLE, 5, 5, 50, 50, top,
                               reinterpret_cast<HMENU>(7), nullptr, nullptr);
  ASSERT_TRUE(child);
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(GetDlgCtrlID(child), 7);
  EXPECT_TRUE(IsChild(top, child));
  EXPECT_EQ(GetAncestor(child, GA_ROOT), top);
  SetWindowTextA(top, "Renamed");
  char text[16];
  EXPECT_EQ(GetWindowTextA(top, text, sizeof text), 7);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(widget_of(top))), "Renamed");
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_CHILD, 0, 0, 1, 1, top, nullptr, nullptr, nullptr),
            nullptr);
  // Destroying the parent takes the child with it, so both handles are dead afterwards. The last
  // message seen is WM_NCDESTROY.
  DestroyWindow(top);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(top));
  EXPECT_EQ(seen.back(), static_cast<UINT>(WM_NCDESTROY));
  // Comes after the windows are gone, so the class is no longer in use.
  EXPECT_TRUE(UnregisterClassA("LumatapTestFrame", nullptr));
}

TEST(MessageQueue, PostedMessagesComeInOrderAndFdWatchesRun) {
  HWND none = nullptr;
  PostMessageA(none, WM_APP + 5, 1, 2);
  PostMessageA(none, WM_APP + 6, 3, 4);
  MSG msg;
  // The handle -1 selects messages posted without a window, and the number range picks the second
  // one from behind the first. The first stays queued for the GetMessageA below.
  ASSERT_TRUE(PeekMessageA(&msg, reinterpret_cast<HWND>(-1), WM_APP + 6, WM_APP + 6, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 6));
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 5));
  EXPECT_EQ(msg.lParam, 2);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int served = 0;
  unsigned id = add_fd_watch(fds[0], [&] {
    char c;
    // Reading the byte empties the pipe, so the watch doesn't fire again for the same data.
    if (read(fds[0], &c, 1) == 1) ++served;
    PostMessageA(nullptr, WM_APP + 7, 0, 0);
  });
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  // GetMessageA waits in the main loop, which serves the watch, whose post wakes it.
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 7));
  EXPECT_EQ(served, 1);
  // The watch is removed before the descriptors are closed, so the main loop never polls a closed
  // one.
  remove_fd_watch(id);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
