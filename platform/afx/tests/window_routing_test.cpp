// The window classes on a private X display: message-map routing through the
// class chain, the dialog commands, pre-translation, data exchange, the modal
// loop's ends and AfxMessageBox.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "temp_dir.h"
#include "windows/dialog.h"
#include "windows/message_box.h"
#include "xvfb_display.h"

namespace {

class DisplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { display_ = std::make_unique<lumatap::test::XvfbDisplay>(1024, 768); }
  void TearDown() override { display_.reset(); }

 private:
  std::unique_ptr<lumatap::test::XvfbDisplay> display_;
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

constexpr UINT kRunScript = WM_APP + 1;
constexpr UINT kEndWith = WM_APP + 2;
const HICON kDragIcon = reinterpret_cast<HICON>(0x1234);

// Records what reaches its handlers; `script` runs once the modal loop is up.
class CTestDlg : public CDialog {
 public:
  explicit CTestDlg(UINT id = 200, CWnd* parent = nullptr) : CDialog(id, parent) {}

  std::vector<std::string> log;
  std::function<void(CTestDlg&)> script;
  std::function<bool(MSG*)> pretranslate;  // true: consume
  CListCtrl m_list;
  CString m_text;
  BOOL init_result = TRUE;
  int ddx_id = 1001;

  void Log(std::string s) { log.push_back(std::move(s)); }
  using CDialog::EndDialog;
  LRESULT Send(UINT m, WPARAM w = 0, LPARAM l = 0) { return SendMessage(m, w, l); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, ddx_id, m_list);
    DDX_Text(pDX, 1010, m_text);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    Log("init");
    PostMessage(kRunScript);
    return init_result;
  }
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pretranslate && pretranslate(pMsg)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
  }
  void OnOK() override {
    Log("ok");
    CDialog::OnOK();
  }
  void OnCancel() override {
    Log("cancel");
    CDialog::OnCancel();
  }
  void OnPaint() {
    Log("paint");
    CWnd::OnPaint();
  }
  HCURSOR OnQueryDragIcon() {
    Log("querydragicon");
    return kDragIcon;
  }
  void OnSysCommand(UINT nID, LPARAM lParam) {
    Log("syscommand " + std::to_string(nID) + " " + std::to_string(lParam));
    if ((nID & 0xFFF0) != 0x10) CDialog::OnSysCommand(nID, lParam);
  }
  void OnSize(UINT nType, int cx, int cy) {
    Log("size " + std::to_string(nType) + " " + std::to_string(cx) + " " + std::to_string(cy));
  }
  void OnClose() {
    Log("close");
    CDialog::OnClose();
  }
  void OnDestroy() {
    Log("destroy");
    CDialog::OnDestroy();
  }
  void OnGo() { Log("go"); }
  LRESULT OnRunScript(WPARAM, LPARAM) {
    if (script) script(*this);
    return 0;
  }
  LRESULT OnEndWith(WPARAM w, LPARAM) {
    EndDialog(static_cast<int>(w));
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_SYSCOMMAND()
ON_WM_SIZE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_BN_CLICKED(1005, &CTestDlg::OnGo)
ON_MESSAGE(kRunScript, &CTestDlg::OnRunScript)
ON_MESSAGE(kEndWith, &CTestDlg::OnEndWith)
END_MESSAGE_MAP()

// Overrides one entry of its base's map; the others come from the base.
class CDerivedDlg : public CTestDlg {
 protected:
  void OnGoDerived() { Log("derived go"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CDerivedDlg, CTestDlg)
ON_BN_CLICKED(1005, &CDerivedDlg::OnGoDerived)
END_MESSAGE_MAP()

// A dialog with no entries of its own: everything takes the default road.
class CPlainDlg : public CDialog {
 public:
  CPlainDlg() : CDialog(200u) {}
  std::function<void(CPlainDlg&)> script;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    PostMessage(kRunScript);
    return TRUE;
  }
  LRESULT OnRunScript(WPARAM, LPARAM) {
    if (script) script(*this);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPlainDlg, CDialog)
ON_MESSAGE(kRunScript, &CPlainDlg::OnRunScript)
END_MESSAGE_MAP()

struct RouteCase {
  const char* name;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  std::string expected;
};

TEST(AfxWindowRouting, MessagesReachTheirHandlersWithTheirArguments) {
  const RouteCase cases[] = {
      {"paint", WM_PAINT, 0, 0, "paint"},
      {"syscommand", WM_SYSCOMMAND, 0x10, 0x00AB00CD, "syscommand 16 11206861"},
      {"size", WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(300, 200), "size 1 300 200"},
      {"size negative words stay signed", WM_SIZE, SIZE_RESTORED, MAKELPARAM(0xFFFF, 7), "size 0 -1 7"},
      {"button click by id", WM_COMMAND, MAKEWPARAM(1005, BN_CLICKED), 0, "go"},
      {"ok command reaches virtual OnOK", WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0, "ok"},
      {"cancel command reaches virtual OnCancel", WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0, "cancel"},
      {"close", WM_CLOSE, 0, 0, "close"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTestDlg dlg;
    dlg.script = [&](CTestDlg& d) {
      d.log.clear();
      d.Send(c.message, c.wparam, c.lparam);
      d.Log("end");
      d.PostMessage(kEndWith, 77);
    };
    dlg.DoModal();
    ASSERT_FALSE(dlg.log.empty());
    EXPECT_EQ(dlg.log.front(), c.expected);
  }
}

TEST(AfxWindowRouting, QueryDragIconReturnsTheHandlersIcon) {
  CTestDlg dlg;
  LRESULT got = 0;
  dlg.script = [&](CTestDlg& d) {
    got = d.Send(WM_QUERYDRAGICON);
    d.EndDialog(5);
  };
  EXPECT_EQ(dlg.DoModal(), 5);
  EXPECT_EQ(reinterpret_cast<HICON>(got), kDragIcon);
}

TEST(AfxWindowRouting, TheMostDerivedEntryWinsAndTheBaseEntriesStillServe) {
  CDerivedDlg dlg;
  dlg.script = [](CTestDlg& d) {
    d.Send(WM_COMMAND, MAKEWPARAM(1005, BN_CLICKED));
    d.Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(10, 20));
    d.EndDialog(1);
  };
  dlg.DoModal();
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"init", "derived go", "size 0 10 20", "destroy"}));
}

TEST(AfxWindowRouting, EndingsOfTheModalLoop) {
  struct Case {
    const char* name;
    std::function<void(CTestDlg&)> script;
    INT_PTR result;
    std::vector<std::string> log;  // after "init"
  };
  const Case cases[] = {
      {"Close command runs OnOK, which ends with IDOK",
       [](CTestDlg& d) { d.Send(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED)); },
       IDOK,
       {"ok", "destroy"}},
      // The dialog's default close handling issues the Cancel command.
      {"close box: WM_CLOSE default sends Cancel",
       [](CTestDlg& d) { d.Send(WM_CLOSE); },
       IDCANCEL,
       {"close", "cancel", "destroy"}},
      {"system menu Close: default syscommand, then close, then Cancel",
       [](CTestDlg& d) { d.Send(WM_SYSCOMMAND, SC_CLOSE); },
       IDCANCEL,
       {"syscommand 61536 0", "close", "cancel", "destroy"}},
      {"handled syscommand does not fall through",
       [](CTestDlg& d) {
         d.Send(WM_SYSCOMMAND, 0x10);
         d.EndDialog(9);
       },
       9,
       {"syscommand 16 0", "destroy"}},
      {"quit message ends the loop with 0", [](CTestDlg&) { PostQuitMessage(3); }, 0, {"destroy"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTestDlg dlg;
    dlg.script = c.script;
    EXPECT_EQ(dlg.DoModal(), c.result);
    std::vector<std::string> log(dlg.log.begin() + 1, dlg.log.end());
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    // The quit message is posted again for an outer loop: take it.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
}

TEST(AfxWindowRouting, KeysGoThroughPreTranslationBeforeTheDialogKeys) {
  struct Case {
    const char* name;
    UINT vk;
    bool consume;
    INT_PTR result;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"Escape is the Cancel command", VK_ESCAPE, false, IDCANCEL, {"cancel", "destroy"}},
      {"Enter is the default button", VK_RETURN, false, 42, {"go", "destroy"}},
      {"a consumed Escape never reaches the dialog keys", VK_ESCAPE, true, 42, {"destroy"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTestDlg dlg;
    std::vector<HWND> seen;
    dlg.pretranslate = [&](MSG* m) {
      if (m->message == WM_KEYDOWN) seen.push_back(m->hwnd);
      return c.consume && m->message == WM_KEYDOWN;
    };
    dlg.script = [&](CTestDlg& d) {
      d.log.clear();
      // Keys come to the window that has the focus: here a control inside the dialog.
      ::PostMessageA(d.m_list.m_hWnd, WM_KEYDOWN, c.vk, 0);
      d.PostMessage(kEndWith, 42);
    };
    EXPECT_EQ(dlg.DoModal(), c.result);
    EXPECT_EQ(dlg.log, c.log);
    ASSERT_EQ(seen.size(), 1u);
  }
}

TEST(AfxWindowDdx, ControlIsSubclassedIntoItsWrapperAndReleasedAtTheEnd) {
  CTestDlg dlg;
  HWND list = nullptr;
  bool permanent = false;
  int rows = -1;
  CString second;
  dlg.script = [&](CTestDlg& d) {
    list = ::GetDlgItem(d.m_hWnd, 1001);
    permanent = CWnd::FromHandlePermanent(list) == &d.m_list && CWnd::FromHandle(list) == &d.m_list;
    d.m_list.InsertColumn(0, "Item", LVCFMT_LEFT, 100);
    d.m_list.InsertColumn(1, "Value", LVCFMT_LEFT, 150, 1);
    d.m_list.InsertItem(0, "a");
    d.m_list.InsertItem(1, "b");
    d.m_list.SetItemText(1, 1, std::string(300, 'x').c_str());
    rows = d.m_list.GetItemCount();
    second = d.m_list.GetItemText(1, 1);
    d.m_list.DeleteAllItems();
    d.Log("rows after delete " + std::to_string(d.m_list.GetItemCount()));
    d.EndDialog(1);
  };
  dlg.DoModal();
  EXPECT_NE(list, nullptr);
  EXPECT_EQ(dlg.m_list.m_hWnd, nullptr);  // the window went with the dialog
  EXPECT_TRUE(permanent);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(std::string(second), std::string(300, 'x'));
  EXPECT_EQ(dlg.log[1], "rows after delete 0");
  EXPECT_EQ(CWnd::FromHandlePermanent(list), nullptr);
}

TEST(AfxWindowDdx, OkReadsTheControlsBackIntoMembers) {
  CTestDlg dlg;
  dlg.m_text = "from member";
  CString shown;
  dlg.script = [&](CTestDlg& d) {
    d.GetDlgItem(1010)->GetWindowText(shown);
    ::SetWindowTextA(::GetDlgItem(d.m_hWnd, 1010), "typed");
    d.Send(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(std::string(shown), "from member");  // UpdateData(FALSE) at initialisation
  EXPECT_EQ(std::string(dlg.m_text), "typed");
}

TEST(AfxWindowDdx, AMissingControlFailsTheExchangeAndOkKeepsTheDialog) {
  CTestDlg dlg;
  dlg.ddx_id = 4321;
  BOOL update = TRUE;
  dlg.script = [&](CTestDlg& d) {
    update = d.UpdateData(TRUE);
    d.Send(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));  // OnOK: exchange fails, no end
    d.PostMessage(kEndWith, 8);
  };
  EXPECT_EQ(dlg.DoModal(), 8);
  EXPECT_FALSE(update);
}

TEST(AfxWindowRouting, UnhandledMessagesTakeThePlatformDefault) {
  CPlainDlg dlg;
  CString caption;
  RECT client{};
  dlg.script = [&](CPlainDlg& d) {
    d.SetWindowText("renamed");
    d.GetWindowText(caption);
    d.GetClientRect(&client);
    d.SendMessage(WM_CLOSE);  // no handler: the dialog's default posts Cancel
  };
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(std::string(caption), "renamed");
  EXPECT_EQ(client.right, 160 * 6 / 4);
  EXPECT_EQ(client.bottom, (100 * 13 + 4) / 8);
}

TEST(AfxWindowDialog, OpensCentredInTheWorkAreaAndOwnsTheIconAndSystemMenu) {
  CTestDlg dlg;
  RECT rect{}, work{};
  HICON small = nullptr;
  std::vector<UINT> ids;
  dlg.script = [&](CTestDlg& d) {
    d.GetWindowRect(&rect);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));
    d.SetIcon(kDragIcon, FALSE);
    small = d.GetIcon(FALSE);
    d.SetIcon(icon, FALSE);
    CMenu* menu = d.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, 0x10, "&About...");
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) ids.push_back(menu->GetMenuItemID(i));
    d.EndDialog(1);
  };
  dlg.DoModal();
  EXPECT_NEAR((rect.left + rect.right) / 2, (work.left + work.right) / 2, 1);
  EXPECT_NEAR((rect.top + rect.bottom) / 2, (work.top + work.bottom) / 2, 1);
  EXPECT_EQ(small, kDragIcon);
  ASSERT_GE(ids.size(), 2u);
  EXPECT_EQ(ids[ids.size() - 2], 0xFFFFFFFFu);
  EXPECT_EQ(ids.back(), 0x10u);
}

TEST(AfxWindowDialog, ANestedDialogRunsItsOwnLoopAndLeavesTheOuterOneWorking) {
  CTestDlg outer;
  INT_PTR inner_result = 0;
  HWND inner_owner = nullptr;
  outer.script = [&](CTestDlg& d) {
    d.log.clear();
    CTestDlg inner(201, &d);
    inner.ddx_id = 0;  // nothing to bind: the exchange fails, which only OnOK would notice
    inner.script = [&](CTestDlg& i) {
      inner_owner = ::GetParent(i.m_hWnd);
      i.EndDialog(11);
    };
    inner_result = inner.DoModal();
    // The outer dialog's keys still go through its own pre-translation.
    ::PostMessageA(d.m_list.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
  };
  EXPECT_EQ(outer.DoModal(), IDCANCEL);
  EXPECT_EQ(inner_result, 11);
  EXPECT_NE(inner_owner, nullptr);
  EXPECT_EQ(outer.log, (std::vector<std::string>{"cancel", "destroy"}));
}

TEST(AfxMessageBoxTest, CaptionIsTheProgramNameAndTheSymbolFollowsTheButtons) {
  lumatap::test::TempDir dir("afx-mb");
  auto log = dir / "messagebox.log";
  setenv("LUMATAP_MESSAGEBOX_LOG", log.c_str(), 1);
  auto previous = lumatap::win32::set_message_box_observer(
      [](HWND box) { PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
  struct Case {
    std::function<int()> show;
    std::string line;
  };
  const Case cases[] = {
      {[] { return AfxMessageBox("plain"); }, "afx_window_test|plain|0x30"},
      {[] { return AfxMessageBox("ask", MB_OKCANCEL); }, "afx_window_test|ask|0x31"},
      {[] { return AfxMessageBox("own icon", MB_OK | MB_ICONINFORMATION); }, "afx_window_test|own icon|0x40"},
      {[] { return AfxMessageBox(300u); }, "afx_window_test|Text from the string table.|0x30"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.show(), IDOK);
  lumatap::win32::set_message_box_observer(previous);
  std::istringstream in(lumatap::test::read_file(log));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], cases[i].line);
}

}  // namespace
