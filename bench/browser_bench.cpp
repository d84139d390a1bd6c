// Page script calling a window.external method that returns a short string:
// the time of one call, as the median over batches of calls timed inside the
// page (the page's clock has whole milliseconds, so a batch is a thousand calls).
#include <benchmark/benchmark.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "afx/occ.h"
#include "browser/browser.h"
#include "test_objects.h"
#include "windows/dialog.h"
#include "windows/window.h"
#include "windows/window_gtk.h"
#include "xvfb_display.h"

namespace {

CTestExternal* external_object = nullptr;

class BenchSite : public COleControlSite {
 public:
  using COleControlSite::COleControlSite;
  BEGIN_INTERFACE_PART(DocHost, IDocHostUIHandler)
  STDMETHOD(ShowContextMenu)(DWORD, POINT*, IUnknown*, IDispatch*) override { return S_OK; }
  STDMETHOD(GetHostInfo)(DOCHOSTUIINFO*) override { return S_OK; }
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
  STDMETHOD(TranslateAccelerator)(LPMSG, const GUID*, DWORD) override { return S_FALSE; }
  STDMETHOD(GetOptionKeyPath)(LPOLESTR*, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(GetDropTarget)(IDropTarget*, IDropTarget**) override { return E_NOTIMPL; }
  STDMETHOD(GetExternal)(IDispatch** out) override {
    *out = external_object->GetIDispatch(TRUE);
    return S_OK;
  }
  STDMETHOD(TranslateUrl)(DWORD, LPWSTR, LPWSTR*) override { return E_NOTIMPL; }
  STDMETHOD(FilterDataObject)(IDataObject*, IDataObject**) override { return S_FALSE; }
  END_INTERFACE_PART(DocHost)
  DECLARE_INTERFACE_MAP()
};
ULONG BenchSite::XDocHost::AddRef() { return m_pOuter->ExternalAddRef(); }
ULONG BenchSite::XDocHost::Release() { return m_pOuter->ExternalRelease(); }
HRESULT BenchSite::XDocHost::QueryInterface(REFIID iid, LPVOID* out) {
  return m_pOuter->ExternalQueryInterface(iid, out);
}
BEGIN_INTERFACE_MAP(BenchSite, COleControlSite)
INTERFACE_PART(BenchSite, IID_IDocHostUIHandler, DocHost)
END_INTERFACE_MAP()

class BenchManager : public COccManager {
 public:
  COleControlSite* CreateSite(COleControlContainer* c) override { return new BenchSite(c); }
} manager;

INT_PTR dialog_proc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

constexpr int kPageTimeoutMs = 30000;
constexpr int kCallTimeoutMs = 30000;

// Runs the main loop until the deadline (monotonic µs) at the latest.
void pump_for(gint64 deadline) {
  guint wake = g_timeout_add(static_cast<guint>(std::max<gint64>(1, (deadline - g_get_monotonic_time()) / 1000)),
                             [](gpointer) { return G_SOURCE_REMOVE; }, nullptr);
  g_main_context_iteration(nullptr, TRUE);
  if (GSource* s = g_main_context_find_source_by_id(nullptr, wake)) g_source_destroy(s);
}

// Gives up after timeout_ms, leaving a null result.
std::optional<std::string> eval(WebKitWebView* view, const std::string& script, int timeout_ms) {
  struct R {
    bool done = false;
    std::string text;
  };
  // The answer may arrive after a timeout, so the callback owns its result.
  auto r = std::make_shared<R>();
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* s, GAsyncResult* res, gpointer data) {
        auto* held = static_cast<std::shared_ptr<R>*>(data);
        JSCValue* v = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(s), res, nullptr);
        if (v) {
          gchar* t = jsc_value_to_string(v);
          (*held)->text = t ? t : "";
          g_free(t);
          g_object_unref(v);
        }
        (*held)->done = true;
        delete held;
      },
      new std::shared_ptr<R>(r));
  gint64 deadline = g_get_monotonic_time() + gint64{timeout_ms} * 1000;
  while (!r->done && g_get_monotonic_time() < deadline) pump_for(deadline);
  if (!r->done) return std::nullopt;
  return r->text;
}

// One dialog for the whole program: repetitions call the benchmark again,
// and GTK cannot survive its display going between them.
struct Page {
  std::unique_ptr<lumatap::test::XvfbDisplay> display;
  HWND dialog = nullptr;
  WebKitWebView* view = nullptr;
  std::string failure;  // what the set-up waited for in vain
};

Page* the_page = nullptr;

Page& page() {
  if (!the_page) the_page = [] {
    auto* pg = new Page;
    pg->display = std::make_unique<lumatap::test::XvfbDisplay>();
    CoInitialize(nullptr);
    lumatap::browser::register_browser_control();
    AfxEnableControlContainer(&manager);
    external_object = new CTestExternal;
    pg->dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(102), nullptr, dialog_proc, 0);
    pg->view = WEBKIT_WEB_VIEW(lumatap::win32::widget_of(GetDlgItem(pg->dialog, 1000)));
    webkit_web_view_load_uri(pg->view, "res://browser_bench.exe/layout.htm");
    gint64 deadline = g_get_monotonic_time() + kPageTimeoutMs * 1000;
    std::string last = "no answer";
    for (;;) {
      auto seen = eval(pg->view, "document.readyState + ' ' + typeof window.external", kCallTimeoutMs);
      if (seen) last = *seen;
      if (last == "complete object") break;
      if (g_get_monotonic_time() >= deadline) {
        pg->failure = "the page never had window.external within " + std::to_string(kPageTimeoutMs / 1000) +
                      " s (last seen: " + last + ")";
        break;
      }
      pump_for(g_get_monotonic_time() + 10000);
    }
    return pg;
  }();
  return *the_page;
}

void close_page() {
  if (!the_page) return;
  if (the_page->dialog) DestroyWindow(the_page->dialog);
  // The display goes last: nothing touches GTK after this.
  the_page->display.reset();
}

void BM_ExternalRoundTrip(benchmark::State& state) {
  Page& p = page();
  if (!p.failure.empty()) {
    state.SkipWithError(p.failure.c_str());
    return;
  }
  for (auto _ : state) {
    auto median = eval(p.view,
                       "(function () { const t = []; for (let b = 0; b < 21; ++b) {"
                       " const a = performance.now(); for (let i = 0; i < 1000; ++i) external.Echo('abc');"
                       " t.push((performance.now() - a) / 1000); }"
                       " t.sort((x, y) => x - y); return String(t[10] * 1000); })()",
                       kCallTimeoutMs);
    if (!median) {
      state.SkipWithError(("no answer from the page's timing script within " +
                           std::to_string(kCallTimeoutMs / 1000) + " s")
                              .c_str());
      return;
    }
    double us = std::atof(median->c_str());
    state.SetIterationTime(us / 1e6);
    state.counters["median_us"] = us;
  }
}
BENCHMARK(BM_ExternalRoundTrip)->UseManualTime()->Iterations(5)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  close_page();
  return 0;
}
