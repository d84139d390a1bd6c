// Page script calling a window.external method that returns a short string:
// the time of one call, as the median over batches of calls timed inside the
// page (the page's clock is too coarse to time a single call).
#include <benchmark/benchmark.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>

#include "afx/occ.h"
#include "browser/browser.h"
#include "test_objects.h"
#include "win32/dialog.h"
#include "win32/window.h"
#include "win32/window_gtk.h"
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

std::string eval(WebKitWebView* view, const std::string& script) {
  struct R {
    bool done = false;
    std::string text;
  } r;
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* s, GAsyncResult* res, gpointer data) {
        auto* r = static_cast<R*>(data);
        JSCValue* v = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(s), res, nullptr);
        if (v) {
          gchar* t = jsc_value_to_string(v);
          r->text = t ? t : "";
          g_free(t);
          g_object_unref(v);
        }
        r->done = true;
      },
      &r);
  while (!r.done) g_main_context_iteration(nullptr, TRUE);
  return r.text;
}

void BM_ExternalRoundTrip(benchmark::State& state) {
  lumatap::test::XvfbDisplay display;
  CoInitialize(nullptr);
  lumatap::browser::register_browser_control();
  AfxEnableControlContainer(&manager);
  external_object = new CTestExternal;
  HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(102), nullptr, dialog_proc, 0);
  auto* view = WEBKIT_WEB_VIEW(lumatap::win32::widget_of(GetDlgItem(dialog, 1000)));
  webkit_web_view_load_uri(view, "res://browser_bench.exe/layout.htm");
  while (eval(view, "document.readyState + typeof window.external") != "completeobject")
    g_main_context_iteration(nullptr, FALSE);
  for (auto _ : state) {
    std::string median =
        eval(view,
             "(function () { const t = []; for (let b = 0; b < 41; ++b) {"
             " const a = performance.now(); for (let i = 0; i < 100; ++i) external.Echo('abc');"
             " t.push((performance.now() - a) / 100); }"
             " t.sort((x, y) => x - y); return String(t[20] * 1000); })()");
    double us = std::atof(median.c_str());
    state.SetIterationTime(us / 1e6);
    state.counters["median_us"] = us;
  }
  DestroyWindow(dialog);
}
BENCHMARK(BM_ExternalRoundTrip)->UseManualTime()->Iterations(5)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
