// The browser control over WebKitWebView: the control object, its window,
// the document-host obedience and the events of finished documents.
#include <glib-unix.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "afx/occ.h"
#include "browser/bridge_host.h"
#include "browser/browser.h"
#include "browser/documents.h"
#include "browser/res_protocol.h"
#include "browser/sandbox_probe.h"
#include "browser/snapshot.h"
#include "browser/web_settings.h"
#include "com/bstr.h"
#include "com/ref_counted.h"
#include "com/runtime.h"
#include "remoting/remoting.h"
#include "resources/resources.h"
#include "text/utf.h"
#include "windows/controls.h"
#include "windows/message_box.h"
#include "windows/messages.h"
#include "windows/window.h"

namespace lumatap::browser {
namespace {

namespace remoting = com::remoting;

class BrowserControl;
std::map<HWND, BrowserControl*>& controls_by_window() {
  static std::map<HWND, BrowserControl*> m;
  return m;
}
std::map<guint64, BrowserControl*>& controls_by_page() {
  static std::map<guint64, BrowserControl*> m;
  return m;
}

// ---------------------------------------------------------------------------
// The process's web context: res: scheme, page bridge socket, extension.

struct Process {
  WebKitWebContext* web = nullptr;
  std::unique_ptr<remoting::Server> server;
  std::string fresh_dir;  // made for this process alone; removed at exit
  bool automation = false;
  WebKitWebView* automation_view = nullptr;  // the view a WebDriver session drives
};

std::string extension_dir() {
  if (const char* env = std::getenv("LUMATAP_WEB_EXTENSION_DIR"); env && *env) return env;
  std::error_code ec;
  auto beside = std::filesystem::path(module_file_path(nullptr)).parent_path() / "webext";
  if (std::filesystem::exists(beside / "liblumatap_browser_extension.so", ec)) return beside.string();
  return LUMATAP_BROWSER_EXTENSION_BUILD_DIR;
}

void serve_res(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto url = parse_res_url(uri ? uri : "");
  auto content = url ? load_res(*url) : std::nullopt;
  if (!content) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no resource for %s", uri ? uri : "");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The bytes live in the module, which stays loaded for the life of the process.
  GInputStream* stream = g_memory_input_stream_new_from_data(
      content->bytes.data(), static_cast<gssize>(content->bytes.size()), nullptr);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(content->bytes.size()));
  webkit_uri_scheme_response_set_content_type(response, content->content_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

HRESULT resolve_root(const remoting::RootRequest& request, std::shared_ptr<remoting::EventChannel> channel,
                     IDispatch** out);

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Process*>(data)->automation_view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  std::string name = std::filesystem::path(module_file_path(nullptr)).filename().string();
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, name.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

Process* process();

// Bridge sockets nobody listens on are killed programs' (SIGKILL leaves them).
void remove_dead_bridge_sockets(const std::string& dir) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (e.path().filename().string().rfind("browser-", 0) != 0 || !e.is_socket(ec)) continue;
    sockaddr_un addr{};
    std::string path = e.path().string();
    if (path.size() >= sizeof addr.sun_path) continue;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno == ECONNREFUSED)
      ::unlink(path.c_str());
    ::close(fd);
  }
}

void remove_socket_files() {
  Process* p = process();
  if (p->server) ::unlink(p->server->path().c_str());
  if (!p->fresh_dir.empty()) ::rmdir(p->fresh_dir.c_str());
}

// Ends the process as the signal would have, without its socket files.
gboolean end_on_signal(gpointer sig) {
  remove_socket_files();
  ::signal(GPOINTER_TO_INT(sig), SIG_DFL);
  ::raise(GPOINTER_TO_INT(sig));
  return G_SOURCE_REMOVE;
}

Process* process() {
  static Process* p = [] {
    auto* proc = new Process;
    // The bridge's socket is found through its path alone: when the shared
    // folder cannot be had, a folder of this process's own does as well.
    std::string dir = remoting::private_runtime_dir();
    if (dir.empty()) dir = proc->fresh_dir = remoting::fresh_private_dir();
    if (dir.empty()) {
      MessageBoxA(nullptr,
                  "No private folder could be made for the connection between this window and its pages "
                  "(the temporary folder is full or not writable). The pages are shown, but they cannot "
                  "read or change the buttons' settings.",
                  std::filesystem::path(module_file_path(nullptr)).stem().c_str(),
                  MB_OK | MB_ICONEXCLAMATION);
    } else {
      remove_dead_bridge_sockets(dir);
      std::string path =
          dir + "/browser-" + std::to_string(::getpid()) + "-" + remoting::random_token().substr(0, 8);
      proc->server = remoting::Server::listen(path, remoting::random_token(), resolve_root);
      // The process never ends its web context; its socket and folder go at
      // exit, and when a signal ends the process (a logout's SIGTERM).
      std::atexit(remove_socket_files);
      for (int sig : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(sig, end_on_signal, GINT_TO_POINTER(sig));
    }
    proc->web = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(proc->web, "res", serve_res, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(proc->web);
    webkit_security_manager_register_uri_scheme_as_secure(security, "res");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "res");

    std::string ext = extension_dir();
    webkit_web_context_set_web_extensions_directory(proc->web, ext.c_str());
    std::string own = std::filesystem::path(module_file_path(nullptr)).filename().string();
    webkit_web_context_set_web_extensions_initialization_user_data(
        proc->web, g_variant_new("(sss)", proc->server ? proc->server->path().c_str() : "",
                                 proc->server ? proc->server->token().c_str() : "", own.c_str()));
    if (sandbox_usable()) {
      webkit_web_context_set_sandbox_enabled(proc->web, TRUE);
      webkit_web_context_add_path_to_sandbox(proc->web, ext.c_str(), TRUE);
      if (!dir.empty()) webkit_web_context_add_path_to_sandbox(proc->web, dir.c_str(), FALSE);
    } else {
      std::fprintf(stderr, "browser: bubblewrap cannot run here; web content runs without the sandbox\n");
    }
    proc->automation = automation_requested();
    if (proc->automation) {
      webkit_web_context_set_automation_allowed(proc->web, TRUE);
      g_signal_connect(proc->web, "automation-started", G_CALLBACK(on_automation_started), proc);
    }
    return proc;
  }();
  return p;
}

// ---------------------------------------------------------------------------
// The control object. The top-level document's browser object is the
// control itself, so its IDispatch identity is what hosts compare against.

class BrowserControl final : public com::RefCounted<IWebBrowser2, IID_IWebBrowser2, IID_IDispatch> {
 public:
  explicit BrowserControl(WebKitWebView* view) : view_(view) {
    g_object_ref_sink(view_);
    page_id_ = webkit_web_view_get_page_id(view_);
    controls_by_page()[page_id_] = this;
    g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "user-message-received", G_CALLBACK(on_user_message), this);
    g_signal_connect(view_, "focus-in-event", G_CALLBACK(on_focus), this);
    g_signal_connect(view_, "focus-out-event", G_CALLBACK(on_focus), this);
  }

  WebKitWebView* view() const { return view_; }
  guint64 page_id() const { return page_id_; }
  IDocHostUIHandler* handler() const { return handler_; }

  void attach(HWND hwnd, COleControlSite* site) {
    hwnd_ = hwnd;
    site_ = site;
    if (site_) {
      void* h = nullptr;
      if (SUCCEEDED(site_->ExternalQueryInterface(IID_IDocHostUIHandler, &h)))
        handler_ = static_cast<IDocHostUIHandler*>(h);
    }
    apply_host_info();
  }

  // The window is going: the site, the handler and the view go with it.
  void detach() {
    if (handler_) handler_->Release();
    handler_ = nullptr;
    site_ = nullptr;
    hwnd_ = nullptr;
    for (auto& [id, frame] : frames_) frame_dispatch(frame)->Release();
    frames_.clear();
  }

  // IDispatch
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids) return E_POINTER;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
      std::string n = names[i] ? utf::to_utf8(names[i]) : "";
      if (g_ascii_strcasecmp(n.c_str(), "Navigate") == 0)
        ids[i] = DISPID_NAVIGATE;
      else if (g_ascii_strcasecmp(n.c_str(), "Document") == 0)
        ids[i] = DISPID_DOCUMENT;
      else {
        ids[i] = DISPID_UNKNOWN;
        hr = DISP_E_UNKNOWNNAME;
      }
    }
    return hr;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT* arg_err) override {
    if (!params) return E_INVALIDARG;
    if (result) VariantInit(result);
    if (id == DISPID_NAVIGATE) {
      if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
      if (params->cNamedArgs) return DISP_E_NONAMEDARGS;
      if (params->cArgs < 1) return DISP_E_PARAMNOTOPTIONAL;
      if (params->cArgs > 5) return DISP_E_BADPARAMCOUNT;
      VARIANT url;
      VariantInit(&url);
      if (FAILED(VariantChangeType(&url, &params->rgvarg[params->cArgs - 1], 0, VT_BSTR))) {
        if (arg_err) *arg_err = 0;
        return DISP_E_TYPEMISMATCH;
      }
      HRESULT hr = Navigate(url.bstrVal, nullptr, nullptr, nullptr, nullptr);
      VariantClear(&url);
      return hr;
    }
    if (id == DISPID_DOCUMENT) {
      if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
      if (!result) return E_INVALIDARG;
      IDispatch* doc = nullptr;
      get_Document(&doc);
      result->vt = VT_DISPATCH;
      result->pdispVal = doc;
      return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }

  // IWebBrowser2
  HRESULT Navigate(BSTR url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override {
    if (!view_) return E_FAIL;
    std::string u = utf::to_utf8(com::bstr_view(url));
    webkit_web_view_load_uri(view_, u.c_str());
    return S_OK;
  }
  HRESULT get_Document(IDispatch** document) override {
    if (!document) return E_POINTER;
    *document = top_ ? new_snapshot_document(top_) : nullptr;
    return S_OK;
  }

  void document_complete(std::shared_ptr<const Snapshot> s) {
    IDispatch* browser = this;
    if (s->top_level) {
      top_ = s;
    } else {
      auto& frame = frames_[s->frame_id];
      if (!frame) frame = new_frame_browser();
      set_frame_snapshot(frame, s);
      browser = frame_dispatch(frame);
    }
    if (!site_) return;
    // The handler may end the dialog; both objects stay until the event returns.
    AddRef();
    browser->AddRef();
    VARIANT url;
    url.vt = VT_BSTR;
    url.bstrVal = com::alloc_bstr(s->url);
    VARIANT args[2];
    args[1].vt = VT_DISPATCH;
    args[1].pdispVal = browser;
    args[0].vt = VT_BYREF | VT_VARIANT;
    args[0].pvarVal = &url;
    DISPPARAMS p{args, nullptr, 2, 0};
    site_->FireControlEvent(DISPID_DOCUMENTCOMPLETE, &p);
    VariantClear(&url);
    browser->Release();
    Release();
  }

 private:
  ~BrowserControl() {
    detach();
    controls_by_page().erase(page_id_);
    if (view_) g_object_unref(view_);
  }

  void apply_host_info() {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
    webkit_user_content_manager_remove_all_style_sheets(content);
    if (!handler_) return;
    DOCHOSTUIINFO info{};
    info.cbSize = sizeof info;
    if (FAILED(handler_->GetHostInfo(&info))) return;
    std::string css;
    if (info.dwFlags & DOCHOSTUIFLAG_DIALOG)
      css +=
          "* { -webkit-user-select: none !important; user-select: none !important; }\n"
          "input, textarea { -webkit-user-select: text !important; user-select: text !important; }\n";
    if (info.dwFlags & DOCHOSTUIFLAG_NO3DBORDER)
      css += "frame, iframe { border-style: none !important; }\nframeset { border: 0 !important; }\n";
    if (info.pchHostCss) {
      css += utf::to_utf8(info.pchHostCss);
      CoTaskMemFree(info.pchHostCss);
    }
    if (info.pchHostNS) CoTaskMemFree(info.pchHostNS);
    if (css.empty()) return;
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
        css.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    webkit_user_style_sheet_unref(sheet);
  }

  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent* event, WebKitHitTestResult*,
                                  gpointer data) {
    auto* self = static_cast<BrowserControl*>(data);
    if (!self->handler_) return FALSE;
    POINT pt{0, 0};
    gdouble x = 0, y = 0;
    if (event && gdk_event_get_root_coords(event, &x, &y)) pt = {static_cast<LONG>(x), static_cast<LONG>(y)};
    return self->handler_->ShowContextMenu(0, &pt, nullptr, nullptr) == S_OK;
  }

  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<BrowserControl*>(data);
    if (!self->handler_ || type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    std::u16string url = utf::to_utf16(webkit_uri_request_get_uri(request));
    LPWSTR translated = nullptr;
    HRESULT hr = self->handler_->TranslateUrl(0, url.data(), &translated);
    bool redirect = hr == S_OK && translated && url != translated;
    std::string target = redirect ? utf::to_utf8(translated) : std::string();
    if (translated) CoTaskMemFree(translated);
    if (!redirect) return FALSE;
    webkit_policy_decision_ignore(decision);
    webkit_web_view_load_uri(view, target.c_str());
    return TRUE;
  }

  static gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
    auto* self = static_cast<BrowserControl*>(data);
    if (g_strcmp0(webkit_user_message_get_name(message), "lumatap-snapshot") != 0) return FALSE;
    GVariant* params = webkit_user_message_get_parameters(message);
    if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE_BYTESTRING)) return TRUE;
    gsize size = 0;
    auto* bytes = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(params, &size, 1));
    auto s = decode_snapshot(bytes, size);
    if (s) self->document_complete(std::make_shared<const Snapshot>(std::move(*s)));
    return TRUE;
  }

  static gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer data) {
    auto* self = static_cast<BrowserControl*>(data);
    if (self->handler_) {
      if (event->in)
        self->handler_->ShowUI(0, nullptr, nullptr, nullptr, nullptr);
      else
        self->handler_->HideUI();
    }
    return FALSE;
  }

  WebKitWebView* view_;
  guint64 page_id_ = 0;
  HWND hwnd_ = nullptr;
  COleControlSite* site_ = nullptr;
  IDocHostUIHandler* handler_ = nullptr;
  std::shared_ptr<const Snapshot> top_;
  std::map<std::uint64_t, FrameBrowser*> frames_;
};

HRESULT resolve_root(const remoting::RootRequest& request, std::shared_ptr<remoting::EventChannel> channel,
                     IDispatch** out) {
  *out = nullptr;
  if (request.kind == remoting::RootKind::Create)
    return create_hosted_object(request.clsid, request.params, channel, out);
  // "external:<page id>": the external object of that view's site.
  constexpr std::u16string_view prefix = u"external:";
  if (request.name.compare(0, prefix.size(), prefix) != 0) return E_INVALIDARG;
  guint64 page = g_ascii_strtoull(utf::to_utf8(request.name.substr(prefix.size())).c_str(), nullptr, 10);
  auto it = controls_by_page().find(page);
  if (it == controls_by_page().end() || !it->second->handler()) return E_FAIL;
  IDispatch* external = nullptr;
  if (FAILED(it->second->handler()->GetExternal(&external)) || !external) return E_FAIL;
  *out = bridge_wrap(external);
  external->Release();
  return S_OK;
}

WebKitWebView* new_view() {
  if (const char* off = std::getenv("LUMATAP_TEST_NO_BROWSER"); off && std::string(off) == "1")
    return nullptr;
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  Process* p = process();
  if (!p->web) return nullptr;
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitSettings* settings = new_view_settings();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", p->web, "settings", settings,
                                            "user-content-manager", content, "is-controlled-by-automation",
                                            p->automation, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  // For whoever debugs a page: its console on standard output.
  if (const char* console = std::getenv("LUMATAP_BROWSER_CONSOLE"); console && std::string(console) == "1")
    g_object_set(webkit_web_view_get_settings(view), "enable-write-console-messages-to-stdout", TRUE,
                 nullptr);
  if (p->automation) p->automation_view = view;
  return view;
}

LRESULT control_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto it = controls_by_window().find(hwnd);
  BrowserControl* control = it == controls_by_window().end() ? nullptr : it->second;
  switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (control && control->handler()) {
        MSG m{hwnd, msg, wparam, lparam, 0, {0, 0}, 0};
        // S_OK: the host handled the key, so the page never sees it.
        if (control->handler()->TranslateAccelerator(&m, nullptr, 0) == S_OK) return 0;
      }
      break;
    case WM_GETDLGCODE:
      // A hosted browser claims every key for its page, Tab and Enter
      // included; Escape stays the dialog's Cancel.
      if (wparam == VK_ESCAPE) return DLGC_WANTTAB | DLGC_WANTARROWS | DLGC_WANTCHARS;
      return DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_DESTROY:
      if (control) {
        controls_by_window().erase(hwnd);
        Process* p = process();
        if (p->automation_view == control->view()) p->automation_view = nullptr;
        control->detach();
        afx::destroy_control_site(hwnd);
        control->Release();
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

win32::ControlParts create_control(HWND hwnd, const win32::ControlCreateInfo& info) {
  WebKitWebView* view = new_view();
  if (!view) return {};
  auto* control = new BrowserControl(view);
  COleControlSite* site = afx::create_control_site(info.parent, hwnd, static_cast<UINT>(info.id),
                                                   static_cast<IWebBrowser2*>(control));
  if (!site) {
    control->Release();
    return {};
  }
  controls_by_window()[hwnd] = control;
  control->attach(hwnd, site);
  return {GTK_WIDGET(view), control_proc, GTK_WIDGET(view)};
}

// The built-in class: a control object that is not in a window yet.
HRESULT make_control(REFIID riid, void** out) {
  WebKitWebView* view = new_view();
  if (!view) return E_FAIL;
  auto* control = new BrowserControl(view);
  HRESULT hr = control->QueryInterface(riid, out);
  control->Release();
  return hr;
}

}  // namespace

void register_browser_control() {
  prepare_web_environment();
  start_sandbox_probe();
  static com::BuiltinClassFactory factory(make_control);
  com::register_builtin_class(CLSID_WebBrowser, &factory);
  win32::register_control_class(kControlClassName, create_control);
}

namespace {

// One quit per run: the first request ends the program, later ones add nothing.
struct QuitWait {
  bool started = false;
  bool posted = false;
  int exit_code = 0;
  int pending = 0;
};
QuitWait& quit_wait() {
  static QuitWait wait;
  return wait;
}

void post_quit_once() {
  QuitWait& w = quit_wait();
  if (w.posted) return;
  w.posted = true;
  PostQuitMessage(w.exit_code);
}

constexpr guint kPageScriptBoundMs = 5000;

}  // namespace

// A web process reads our next request only once its running script task
// has returned, so an evaluation answered means the task that asked is done.
void quit_after_page_scripts(int exit_code) {
  QuitWait& w = quit_wait();
  if (w.started) return;
  w.started = true;
  w.exit_code = exit_code;
  for (auto& [hwnd, control] : controls_by_window()) {
    ++w.pending;
    webkit_web_view_evaluate_javascript(
        control->view(), "0", -1, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer) {
          if (JSCValue* v =
                  webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr))
            g_object_unref(v);
          if (--quit_wait().pending == 0) post_quit_once();
        },
        nullptr);
  }
  if (w.pending == 0) {
    post_quit_once();
    return;
  }
  g_timeout_add(
      kPageScriptBoundMs,
      [](gpointer) -> gboolean {
        post_quit_once();
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

IDispatch* control_dispatch(HWND control) {
  auto it = controls_by_window().find(control);
  if (it == controls_by_window().end()) return nullptr;
  it->second->AddRef();
  return it->second;
}

bool automation_requested() {
  static const bool requested = [] {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    bool first = true;
    while (std::getline(in, arg, '\0')) {
      if (!first && arg == "--automation") return true;
      first = false;
    }
    return false;
  }();
  return requested;
}

}  // namespace lumatap::browser
