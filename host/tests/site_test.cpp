// The control site's document host handler: every operation's answer, the
// key rule on the live Ctrl state and the scripting object it hands out.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "BrowserControlSite.h"
#include "BrowserOccManager.h"
#include "VeskCfgApp.h"
#include "bridge/ExternalUI.h"
#include "process.h"
#include "wait.h"
#include "windows/window.h"
#include "xvfb_display.h"

namespace {

class SiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.m_pExternalUI = new CExternalUI;
    site_ = manager_.CreateSite(&container_);
    ASSERT_NE(site_, nullptr);
    void* h = nullptr;
    ASSERT_EQ(site_->ExternalQueryInterface(&IID_IDocHostUIHandler, &h), S_OK);
    handler_ = static_cast<IDocHostUIHandler*>(h);
  }
  void TearDown() override {
    handler_->Release();
    EXPECT_EQ(site_->m_dwRef, 1) << "the handler's references are the site's";
    delete site_;
  }

  CVeskCfgApp app_;
  CBrowserOccManager manager_;
  COleControlContainer container_{nullptr};
  COleControlSite* site_ = nullptr;
  IDocHostUIHandler* handler_ = nullptr;
};

TEST_F(SiteTest, EveryOperationAnswersAsTheBrowserNeeds) {
  POINT pt{3, 4};
  RECT border{0, 0, 10, 10};
  MSG msg{};
  LPOLESTR key = nullptr;
  wchar_t dummy = 0;
  static_cast<void>(dummy);
  char16_t url[] = u"res://brisklet.exe/Default.htm";
  LPWSTR translated = nullptr;
  struct Case {
    const char* op;
    std::function<HRESULT()> call;
    HRESULT expected;
  };
  const Case cases[] = {
      {"ShowContextMenu", [&] { return handler_->ShowContextMenu(0, &pt, nullptr, nullptr); }, S_OK},
      {"ShowUI", [&] { return handler_->ShowUI(0, nullptr, nullptr, nullptr, nullptr); }, S_OK},
      {"HideUI", [&] { return handler_->HideUI(); }, S_OK},
      {"UpdateUI", [&] { return handler_->UpdateUI(); }, S_OK},
      {"EnableModeless", [&] { return handler_->EnableModeless(TRUE); }, E_NOTIMPL},
      {"OnDocWindowActivate", [&] { return handler_->OnDocWindowActivate(TRUE); }, E_NOTIMPL},
      {"OnFrameWindowActivate", [&] { return handler_->OnFrameWindowActivate(FALSE); }, E_NOTIMPL},
      {"ResizeBorder", [&] { return handler_->ResizeBorder(&border, nullptr, TRUE); }, E_NOTIMPL},
      {"GetOptionKeyPath", [&] { return handler_->GetOptionKeyPath(&key, 0); }, E_NOTIMPL},
      {"GetDropTarget", [&] { return handler_->GetDropTarget(nullptr, nullptr); }, E_NOTIMPL},
      {"TranslateUrl", [&] { return handler_->TranslateUrl(0, url, &translated); }, E_NOTIMPL},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.op;
  EXPECT_EQ(translated, nullptr);
  static_cast<void>(msg);
}

TEST_F(SiteTest, HostInfoSetsFlagsAndDoubleClickOnly) {
  OLECHAR css[] = u"body{}";
  OLECHAR ns[] = u"ns";
  DOCHOSTUIINFO info{sizeof(DOCHOSTUIINFO) + 7, 0xFFFF0000u, DOCHOSTUIDBLCLK_SHOWCODE, css, ns};
  ASSERT_EQ(handler_->GetHostInfo(&info), S_OK);
  EXPECT_EQ(info.dwFlags, 5u);
  EXPECT_EQ(info.dwFlags, static_cast<DWORD>(DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_NO3DBORDER));
  EXPECT_EQ(info.dwDoubleClick, static_cast<DWORD>(DOCHOSTUIDBLCLK_DEFAULT));
  EXPECT_EQ(info.cbSize, sizeof(DOCHOSTUIINFO) + 7);
  EXPECT_EQ(info.pchHostCss, css);
  EXPECT_EQ(info.pchHostNS, ns);
}

TEST_F(SiteTest, FilterDataObjectWithAndWithoutOutArgument) {
  auto* sentinel = reinterpret_cast<IDataObject*>(&container_);
  IDataObject* replacement = sentinel;
  EXPECT_EQ(handler_->FilterDataObject(sentinel, &replacement), S_OK);
  EXPECT_EQ(replacement, nullptr);
  EXPECT_EQ(handler_->FilterDataObject(sentinel, nullptr), S_FALSE);
}

TEST_F(SiteTest, ExternalIsTheOneScriptingObjectWithAReference) {
  CExternalUI* external = app_.m_pExternalUI;
  const LONG before = external->m_dwRef;
  IDispatch* a = nullptr;
  IDispatch* b = nullptr;
  ASSERT_EQ(handler_->GetExternal(&a), S_OK);
  ASSERT_EQ(handler_->GetExternal(&b), S_OK);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b) << "every frame gets the same object";
  EXPECT_EQ(a, external->GetIDispatch(FALSE));
  EXPECT_EQ(external->m_dwRef, before + 2);
  a->Release();
  b->Release();
  EXPECT_EQ(external->m_dwRef, before);

  // Without a scripting object the browser gets null, with success.
  app_.m_pExternalUI = nullptr;
  IDispatch* none = a;
  EXPECT_EQ(handler_->GetExternal(&none), S_OK);
  EXPECT_EQ(none, nullptr);
  app_.m_pExternalUI = external;
}

TEST_F(SiteTest, HandlerSharesTheSitesIdentity) {
  void* unknown_from_handler = nullptr;
  void* unknown_from_site = nullptr;
  ASSERT_EQ(handler_->QueryInterface(IID_IUnknown, &unknown_from_handler), S_OK);
  ASSERT_EQ(site_->ExternalQueryInterface(&IID_IUnknown, &unknown_from_site), S_OK);
  EXPECT_EQ(unknown_from_handler, unknown_from_site);
  static_cast<IUnknown*>(unknown_from_handler)->Release();
  static_cast<IUnknown*>(unknown_from_site)->Release();
  const LONG refs = site_->m_dwRef;
  handler_->AddRef();
  EXPECT_EQ(site_->m_dwRef, refs + 1);
  handler_->Release();
  EXPECT_EQ(site_->m_dwRef, refs);
}

TEST(BrowserOccManager, MakesCustomisedSites) {
  CBrowserOccManager manager;
  COleControlContainer container(nullptr);
  COleControlSite* site = manager.CreateSite(&container);
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(site->m_pCtrlCont, &container);
  EXPECT_NE(site->GetInterface(&IID_IDocHostUIHandler), nullptr);
  delete site;
}

// The key rule reads the live Ctrl state, so the keyboard of a private
// display is pressed for real.
class AcceleratorTest : public SiteTest {
 protected:
  static void SetUpTestSuite() {
    lumatap::test::program_display();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "BriskletKeyTest";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "BriskletKeyTest", "keys", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                              nullptr, nullptr, nullptr);
  }
  static void TearDownTestSuite() {
    Press("keyup", "ctrl");
    DestroyWindow(window_);
  }
  static void Press(const char* how, const char* key) {
    lumatap::test::Output o = lumatap::test::run({"xdotool", how, key});
    ASSERT_EQ(o.exit_code, 0) << how << " " << key << ": " << o.err;
  }
  static ::testing::AssertionResult CtrlBecomes(bool down) {
    return lumatap::test::wait_until(std::string("Ctrl seen ") + (down ? "down" : "up"), std::chrono::seconds(10), [&] {
      MSG m;
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
      return (GetKeyState(VK_CONTROL) < 0) == down;
    });
  }

  static HWND window_;
};
HWND AcceleratorTest::window_ = nullptr;

TEST_F(AcceleratorTest, CtrlUpAndDownTimesClipboardKeys) {
  struct Case {
    bool ctrl;
    WPARAM key;
    HRESULT expected;
  };
  const Case cases[] = {
      {false, 'C', S_FALSE},     {false, 'V', S_FALSE},   {false, 'X', S_FALSE}, {false, 'A', S_FALSE},
      {false, VK_BACK, S_FALSE}, {false, VK_F5, S_FALSE}, {true, 'C', S_FALSE},  {true, 'V', S_FALSE},
      {true, 'X', S_FALSE},      {true, 'A', S_OK},       {true, 'N', S_OK},     {true, 'P', S_OK},
      {true, VK_F5, S_OK},
  };
  for (bool ctrl : {false, true}) {
    Press(ctrl ? "keydown" : "keyup", "ctrl");
    ASSERT_TRUE(CtrlBecomes(ctrl)) << "Ctrl " << (ctrl ? "down" : "up") << " never seen";
    for (const Case& c : cases) {
      if (c.ctrl != ctrl) continue;
      // The message number is not examined.
      for (UINT message : {static_cast<UINT>(WM_KEYDOWN), static_cast<UINT>(WM_KEYUP), 0x0102u}) {
        MSG msg{window_, message, c.key, 0, 0, {0, 0}, 0};
        EXPECT_EQ(handler_->TranslateAccelerator(&msg, nullptr, 0), c.expected)
            << "ctrl " << ctrl << " key 0x" << std::hex << c.key << " message 0x" << message;
      }
    }
  }
  Press("keyup", "ctrl");
  ASSERT_TRUE(CtrlBecomes(false));
}

}  // namespace
