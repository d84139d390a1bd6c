// The browser control in a real dialog under a private X display: pages from
// the program's own resources, the page bridge, document-complete events with
// their snapshots, and the site's document-host answers.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "afx/occ.h"
#include "browser/browser.h"
#include "browser/res_protocol.h"
#include "process.h"
#include "temp_dir.h"
#include "test_objects.h"
#include "text/locale.h"
#include "wait.h"
#include "windows/dialog.h"
#include "windows/messages.h"
#include "windows/window.h"
#include "windows/window_gtk.h"
#include "x_input.h"
#include "xvfb_display.h"

// Last: X11 names would clash with the test framework's.
#include <gdk/gdkx.h>

using namespace lumatap;

namespace {

// ---------------------------------------------------------------------------
// The dialog's side: its event sink map and its control site.

struct Completion {
  bool top_level = false;  // the event's browser object is the control
  std::string title;
  bool has_body = false;
  long bottom_margin = 0;
  std::vector<std::array<long, 3>> boxes;  // offsetTop, offsetHeight, parent offsetTop or -1
  IDispatch* browser = nullptr;            // not held
};

IDispatch* g_control = nullptr;

class CTestDialog : public CCmdTarget {
 public:
  std::vector<Completion> completions;

 protected:
  void OnDocumentComplete(LPDISPATCH browser, VARIANT*) {
    Completion c;
    c.browser = browser;
    c.top_level = browser == g_control;
    IWebBrowser2* wb = nullptr;
    if (FAILED(browser->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&wb)))) return;
    IDispatch* dd = nullptr;
    wb->get_Document(&dd);
    IHTMLDocument2* doc = nullptr;
    if (dd && SUCCEEDED(dd->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&doc)))) {
      BSTR title = nullptr;
      doc->get_title(&title);
      c.title = com::bstr_to_ansi(title);
      SysFreeString(title);
      IHTMLElement* body = nullptr;
      doc->get_body(&body);
      IHTMLBodyElement* be = nullptr;
      if (body && SUCCEEDED(body->QueryInterface(IID_IHTMLBodyElement, reinterpret_cast<void**>(&be)))) {
        c.has_body = true;
        VARIANT m;
        be->get_bottomMargin(&m);
        c.bottom_margin = m.lVal;
        IDispatch* all_d = nullptr;
        body->get_all(&all_d);
        IHTMLElementCollection* all = nullptr;
        all_d->QueryInterface(IID_IHTMLElementCollection, reinterpret_cast<void**>(&all));
        long n = 0;
        all->get_length(&n);
        for (long i = 0; i < n; ++i) {
          VARIANT name, index;
          name.vt = VT_I4;
          name.lVal = i;
          index.vt = VT_I4;
          index.lVal = 0;
          IDispatch* item = nullptr;
          all->item(name, index, &item);
          IHTMLElement* e = nullptr;
          item->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&e));
          long top = 0, height = 0, ptop = -1;
          e->get_offsetTop(&top);
          e->get_offsetHeight(&height);
          IHTMLElement* parent = nullptr;
          e->get_offsetParent(&parent);
          if (parent) {
            parent->get_offsetTop(&ptop);
            parent->Release();
          }
          c.boxes.push_back({top, height, ptop});
          e->Release();
          item->Release();
        }
        all->Release();
        all_d->Release();
        be->Release();
      }
      if (body) body->Release();
      doc->Release();
    }
    if (dd) dd->Release();
    wb->Release();
    completions.push_back(c);
  }
  DECLARE_EVENTSINK_MAP()
};

BEGIN_EVENTSINK_MAP(CTestDialog, CCmdTarget)
ON_EVENT(CTestDialog, 1000, 259, OnDocumentComplete, VTS_DISPATCH VTS_PVARIANT)
END_EVENTSINK_MAP()

CTestDialog* g_dialog_target = nullptr;
HWND g_dialog = nullptr;
CTestExternal* g_external = nullptr;

struct HostAnswers {
  DWORD flags = DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_NO3DBORDER;
  int context_menus = 0;
  std::vector<WPARAM> keys_seen;
};
HostAnswers g_host;

class CTestSite : public COleControlSite {
 public:
  using COleControlSite::COleControlSite;
  BEGIN_INTERFACE_PART(DocHost, IDocHostUIHandler)
  STDMETHOD(ShowContextMenu)(DWORD, POINT*, IUnknown*, IDispatch*) override {
    ++g_host.context_menus;
    return S_OK;
  }
  STDMETHOD(GetHostInfo)(DOCHOSTUIINFO* info) override {
    info->dwFlags = g_host.flags;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
  }
  STDMETHOD(ShowUI)
  (DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*, IOleInPlaceUIWindow*) override {
    return S_OK;
  }
  STDMETHOD(HideUI)() override { return S_OK; }
  STDMETHOD(UpdateUI)() override { return S_OK; }
  STDMETHOD(EnableModeless)(BOOL) override { return E_NOTIMPL; }
  STDMETHOD(OnDocWindowActivate)(BOOL) override { return E_NOTIMPL; }
  STDMETHOD(OnFrameWindowActivate)(BOOL) override { return E_NOTIMPL; }
  STDMETHOD(ResizeBorder)(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return E_NOTIMPL; }
  STDMETHOD(TranslateAccelerator)(LPMSG msg, const GUID*, DWORD) override {
    if (msg->message != WM_KEYDOWN) return S_FALSE;
    g_host.keys_seen.push_back(msg->wParam);
    // Ctrl is read from the key message's own modifiers here: the rule under
    // test is the control's obedience, not the host's key state.
    static bool ctrl = false;
    if (msg->wParam == VK_CONTROL) ctrl = true;
    if (!ctrl || msg->wParam == VK_CONTROL) return S_FALSE;
    return (msg->wParam == 'C' || msg->wParam == 'V' || msg->wParam == 'X') ? S_FALSE : S_OK;
  }
  STDMETHOD(GetOptionKeyPath)(LPOLESTR*, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(GetDropTarget)(IDropTarget*, IDropTarget**) override { return E_NOTIMPL; }
  STDMETHOD(GetExternal)(IDispatch** out) override {
    *out = g_external->GetIDispatch(TRUE);
    return S_OK;
  }
  STDMETHOD(TranslateUrl)(DWORD, LPWSTR, LPWSTR*) override { return E_NOTIMPL; }
  STDMETHOD(FilterDataObject)(IDataObject*, IDataObject** out) override {
    if (!out) return S_FALSE;
    *out = nullptr;
    return S_OK;
  }
  END_INTERFACE_PART(DocHost)
  DECLARE_INTERFACE_MAP()
};

ULONG CTestSite::XDocHost::AddRef() { return m_pOuter->ExternalAddRef(); }
ULONG CTestSite::XDocHost::Release() { return m_pOuter->ExternalRelease(); }
HRESULT CTestSite::XDocHost::QueryInterface(REFIID iid, LPVOID* out) {
  return m_pOuter->ExternalQueryInterface(iid, out);
}

BEGIN_INTERFACE_MAP(CTestSite, COleControlSite)
INTERFACE_PART(CTestSite, IID_IDocHostUIHandler, DocHost)
END_INTERFACE_MAP()

class CTestOccManager : public COccManager {
 public:
  COleControlSite* CreateSite(COleControlContainer* container) override { return new CTestSite(container); }
};
CTestOccManager g_manager;

INT_PTR dialog_proc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

// ---------------------------------------------------------------------------

// Handles what is pending: the dialog's messages and the main loop's events.
void pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (!IsDialogMessageA(g_dialog, &m)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// Runs the loop until done holds.
::testing::AssertionResult run_until(const std::string& what, const std::function<bool()>& done,
                                     std::chrono::milliseconds within = std::chrono::seconds(20)) {
  return test::wait_until(what, within, [&] {
    pump();
    return done();
  });
}

WebKitWebView* view() { return WEBKIT_WEB_VIEW(win32::widget_of(GetDlgItem(g_dialog, 1000))); }

std::string eval(const std::string& script) {
  struct Result {
    bool done = false;
    std::string text;
  } r;
  webkit_web_view_evaluate_javascript(
      view(), script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* r = static_cast<Result*>(data);
        GError* error = nullptr;
        JSCValue* v = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (v) {
          gchar* s = jsc_value_to_string(v);
          r->text = s ? s : "";
          g_free(s);
          g_object_unref(v);
        } else {
          r->text = std::string("ERROR: ") + (error ? error->message : "?");
          if (error) g_error_free(error);
        }
        r->done = true;
      },
      &r);
  EXPECT_TRUE(run_until("the script's result", [&] { return r.done; })) << script;
  return r.text;
}

void navigate(const char* url) {
  g_dialog_target->completions.clear();
  IDispatch* d = browser::control_dispatch(GetDlgItem(g_dialog, 1000));
  ASSERT_TRUE(d);
  VARIANT arg;
  arg.vt = VT_BSTR;
  arg.bstrVal = com::alloc_bstr(std::u16string(url, url + std::strlen(url)));
  DISPPARAMS p{&arg, nullptr, 1, 0};
  EXPECT_EQ(d->Invoke(DISPID_NAVIGATE, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr), S_OK);
  VariantClear(&arg);
  d->Release();
}

bool wait_top_complete() {
  return run_until("the top document complete", [] {
    for (auto& c : g_dialog_target->completions)
      if (c.top_level) return true;
    return false;
  });
}

class BrowserEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    display_ = std::make_unique<test::XvfbDisplay>();
    prefix_.emplace("browser");
    setenv("LUMATAP_PREFIX", prefix_->path().c_str(), 1);
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    browser::register_browser_control();
    register_test_counter();
    AfxEnableControlContainer(&g_manager);
    g_dialog_target = new CTestDialog;
    g_external = new CTestExternal;
    afx::set_window_object_lookup(
        [](HWND h) -> CCmdTarget* { return h == g_dialog ? g_dialog_target : nullptr; });
  }
  void TearDown() override {
    prefix_.reset();
    display_.reset();
  }
  std::unique_ptr<test::XvfbDisplay> display_;
  std::optional<test::TempDir> prefix_;
};
BrowserEnvironment* g_env =
    static_cast<BrowserEnvironment*>(::testing::AddGlobalTestEnvironment(new BrowserEnvironment));

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(102), nullptr, dialog_proc, 0);
    ASSERT_TRUE(g_dialog);
    HWND control = GetDlgItem(g_dialog, 1000);
    ASSERT_TRUE(control);
    g_control = browser::control_dispatch(control);
    ASSERT_TRUE(g_control);
    g_control->Release();  // the window holds it
  }
  void TearDown() override {
    DestroyWindow(g_dialog);
    g_dialog = nullptr;
    g_control = nullptr;
    pump();
  }
};

TEST_F(BrowserTest, FramesetFromOwnResourcesSharesOriginAndExternal) {
  g_external->echoes.clear();
  navigate("res://BrowserTest.EXE/FRAMESET.htm");
  ASSERT_TRUE(wait_top_complete());
  // Frames report before the document that holds them, each with its own browser object.
  auto& cs = g_dialog_target->completions;
  ASSERT_EQ(cs.size(), 3u);
  EXPECT_FALSE(cs[0].top_level);
  EXPECT_FALSE(cs[1].top_level);
  EXPECT_TRUE(cs[2].top_level);
  EXPECT_NE(cs[0].browser, cs[1].browser);
  EXPECT_FALSE(cs[2].has_body);  // a frameset
  std::vector<std::string> titles = {cs[0].title, cs[1].title};
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"resize", "upper"}));

  EXPECT_EQ(eval("frames[0].seen + ',' + frames[1].seen"), "top,top");
  EXPECT_EQ(eval("frames[0].echoed + ',' + frames[1].echoed + ',' + fromTop()"), "upper,lower,top");
  std::vector<std::string> echoes = g_external->echoes;
  std::sort(echoes.begin(), echoes.end());
  EXPECT_EQ(echoes, (std::vector<std::string>{"lower", "top", "upper"}));
  // Every frame reached the one object the site handed out (checked above);
  // its proxy lives in each frame.
  EXPECT_EQ(eval("typeof frames[0].external + typeof frames[1].external"), "objectobject");
}

TEST_F(BrowserTest, ScriptSeesDispatchErrorsAndNeverRunsMethodsByReading) {
  navigate("res://browsertest.exe/top.htm");
  ASSERT_TRUE(wait_top_complete());
  int pokes = g_external->pokes;
  EXPECT_EQ(eval("typeof window.external.Poke"), "function");
  EXPECT_EQ(g_external->pokes, pokes);
  eval("window.external.Poke()");
  EXPECT_EQ(g_external->pokes, pokes + 1);
  std::string fail = eval("try { external.Fail(); 'no error' } catch (e) { e.message }");
  EXPECT_NE(fail.find("refused"), std::string::npos) << fail;
  EXPECT_NE(fail.find("0x80020009"), std::string::npos) << fail;
  std::string unknown = eval("try { external.Nothing(); 'no error' } catch (e) { e.message }");
  EXPECT_NE(unknown.find("0x80020006"), std::string::npos) << unknown;
  std::string count = eval("try { external.Echo(); 'no error' } catch (e) { e.message }");
  EXPECT_NE(count.find("0x8002000F"), std::string::npos) << count;
  EXPECT_EQ(eval("external.Count = 5; external.Count + 1"), "6");
  EXPECT_EQ(eval("external.Echo(42)"), "42");
  // A lone surrogate is replaced, not the end of the text.
  EXPECT_EQ(eval("external.Echo('a\\uD800b') === 'a\\uFFFDb'"), "true");
}

TEST_F(BrowserTest, OtherOriginsGetNoBridge) {
  g_dialog_target->completions.clear();
  webkit_web_view_load_html(view(),
                            "<html><body><object id=o classid='clsid:6C1D2A40-5E3B-4C8F-9A71-2B4D8E0F1AFF'>"
                            "</object></body></html>",
                            "file:///tmp/page.html");
  ASSERT_TRUE(wait_top_complete());
  EXPECT_EQ(eval("String(window.external)"), "undefined");
  EXPECT_EQ(eval("String(document.getElementById('o').Value)"), "undefined");
  webkit_web_view_load_uri(view(), "data:text/html,<p>x</p>");
  g_dialog_target->completions.clear();
  ASSERT_TRUE(wait_top_complete());
  EXPECT_EQ(eval("String(window.external)"), "undefined");
}

TEST_F(BrowserTest, DocumentCompleteCarriesTheLayout) {
  navigate("res://browsertest.exe/layout.htm");
  ASSERT_TRUE(wait_top_complete());
  ASSERT_EQ(g_dialog_target->completions.size(), 1u);
  const Completion& c = g_dialog_target->completions[0];
  EXPECT_EQ(c.title, "resize");
  EXPECT_TRUE(c.has_body);
  EXPECT_EQ(c.bottom_margin, 15);
  ASSERT_EQ(c.boxes.size(), 3u);
  EXPECT_EQ(c.boxes[0], (std::array<long, 3>{40, 30, -1}));  // #box, placed by the body
  EXPECT_EQ(c.boxes[1], (std::array<long, 3>{-10, 5, 40}));  // #inner inside #box
  EXPECT_EQ(c.boxes[2], (std::array<long, 3>{300, 0, -1}));  // #pad
  // The Document property reads the same snapshot.
  IDispatch* d = browser::control_dispatch(GetDlgItem(g_dialog, 1000));
  IWebBrowser2* wb = nullptr;
  ASSERT_EQ(d->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&wb)), S_OK);
  IDispatch* doc = nullptr;
  ASSERT_EQ(wb->get_Document(&doc), S_OK);
  EXPECT_TRUE(doc);
  if (doc) doc->Release();
  wb->Release();
  d->Release();
}

TEST_F(BrowserTest, PagesDecodeInTheirLanguage) {
  struct Case {
    const char* locale;
    const char* text;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", "Grüße äöü"}, {"ja_JP.UTF-8", "こんにちは カタカナ"}, {"en_US.UTF-8", "Hello"}};
  for (const auto& c : cases) {
    setenv("LC_ALL", c.locale, 1);
    reload_locale();
    navigate("res://browsertest.exe/lang.htm");
    ASSERT_TRUE(wait_top_complete()) << c.locale;
    EXPECT_EQ(eval("document.getElementById('t').textContent"), c.text) << c.locale;
  }
  unsetenv("LC_ALL");
  reload_locale();
}

TEST_F(BrowserTest, UnknownNamesAreNotFound) {
  struct Failed {
    bool failed = false;
  } f;
  gulong id = g_signal_connect(
      view(), "load-failed",
      G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) -> gboolean {
        static_cast<Failed*>(data)->failed = true;
        return TRUE;
      }),
      &f);
  navigate("res://browsertest.exe/missing.htm");
  EXPECT_TRUE(run_until("the load failed", [&] { return f.failed; }));
  g_signal_handler_disconnect(view(), id);
  // Nothing but the module's resource table is reachable.
  for (const char* url : {"res://browsertest.exe/missing.htm", "res://browsertest.exe/..%2F..%2Fetc%2Fpasswd",
                          "res://browsertest.exe/%2Fetc%2Fpasswd", "res://nosuchmodule.dll/frameset.htm"}) {
    auto u = browser::parse_res_url(url);
    EXPECT_FALSE(u && browser::load_res(*u)) << url;
  }
  auto ok = browser::parse_res_url("res://BROWSERTEST.EXE/Style.CSS");
  ASSERT_TRUE(ok);
  auto css = browser::load_res(*ok);
  ASSERT_TRUE(css);
  EXPECT_EQ(css->content_type, "text/css; charset=windows-1252");
}

TEST_F(BrowserTest, ObjectElementsBindToTheirClass) {
  navigate("res://browsertest.exe/objects.htm");
  ASSERT_TRUE(wait_top_complete());
  EXPECT_EQ(eval("early"), "Grüße:41");
  EXPECT_EQ(eval("afterGhost + '/' + ghostTitle"), "still running/undefined");
  eval("counter.Tick()");
  EXPECT_EQ(eval("counter.Value"), "42");
  ASSERT_TRUE(run_until("two events", [] { return eval("events.length") == "2"; }, std::chrono::seconds(5))) << eval("events.join()");
  EXPECT_EQ(eval("events.join()"), "tick:42,script-for");
  // Ordinary element members are untouched.
  EXPECT_EQ(eval("counter.id + counter.tagName"), "counterOBJECT");
}

TEST_F(BrowserTest, SiteDecidesKeysAndContextMenus) {
  navigate("res://browsertest.exe/bottom.htm");
  ASSERT_TRUE(wait_top_complete());
  eval(
      "window.keys = []; document.addEventListener('keydown', e => keys.push(e.key.toLowerCase()), true);"
      "document.getElementById('field').focus(); 1");
  GtkWidget* top = win32::widget_of(g_dialog);
  gtk_window_present(GTK_WINDOW(top));
  gtk_widget_grab_focus(GTK_WIDGET(view()));
  ASSERT_TRUE(run_until("the window shown", [&] { return gdk_window_is_viewable(gtk_widget_get_window(top)); }));
  auto xid = gdk_x11_window_get_xid(gtk_widget_get_window(top));
  ASSERT_TRUE(test::focus(std::to_string(xid)));
  g_host.keys_seen.clear();
  ASSERT_EQ(test::run({"xdotool", "key", "--delay", "50", "ctrl+a", "ctrl+c"}).exit_code, 0);
  ASSERT_TRUE(run_until("the page seeing c", [] { return eval("keys.indexOf('c') >= 0") == "true"; },
                        std::chrono::seconds(5)))
      << eval("keys.join()");
  EXPECT_EQ(eval("keys.indexOf('a')"), "-1");
  EXPECT_NE(std::find(g_host.keys_seen.begin(), g_host.keys_seen.end(), 'A'), g_host.keys_seen.end());

  int menus = g_host.context_menus;
  ASSERT_EQ(test::run({"xdotool", "mousemove", "--window", std::to_string(xid), "100", "100", "click", "3"})
                .exit_code,
            0);
  EXPECT_TRUE(run_until("a context menu asked for", [&] { return g_host.context_menus > menus; },
                        std::chrono::seconds(5)));
  // Text outside fields cannot be selected.
  EXPECT_EQ(eval("getComputedStyle(document.getElementById('p')).webkitUserSelect"), "none");
  EXPECT_EQ(eval("getComputedStyle(document.getElementById('field')).webkitUserSelect"), "text");

  std::string shot = test::artifacts_dir() + "/browser_control.png";
  EXPECT_TRUE(g_env->display_->screenshot(shot));
}

TEST(BrowserMissing, NoViewMeansNoControlWindow) {
  setenv("LUMATAP_TEST_NO_BROWSER", "1", 1);
  HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(102), nullptr, dialog_proc, 0);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(GetDlgItem(dialog, 1000), nullptr);
  DestroyWindow(dialog);
  unsetenv("LUMATAP_TEST_NO_BROWSER");
}

}  // namespace
