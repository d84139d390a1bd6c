// The module WebKit's web process loads: a generic bridge from page script
// to the objects of the program, over dispatch remoting. Only documents of
// the program's own res: resources reach the program; every document sends
// its load snapshot.
#include <glib-unix.h>
#include <webkit2/webkit-web-extension.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "browser/extension/bootstrap.h"
#include "browser/extension/bridge_codes.h"
#include "browser/extension/handles.h"
#include "browser/extension/values.h"
#include "browser/res_url.h"
#include "browser/snapshot.h"
#include "com/bstr.h"
#include "com/guid.h"
#include "remoting/remoting.h"
#include "text/utf.h"

namespace {

namespace remoting = lumatap::com::remoting;
using lumatap::browser::Snapshot;
using lumatap::browser::extension::Access;
using lumatap::browser::extension::handle_number;
using lumatap::browser::extension::HandleTable;
using lumatap::browser::extension::Status;

std::string hex_hr(HRESULT hr) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", static_cast<unsigned>(hr));
  return b;
}

struct Doc {
  guint64 page_id = 0;
  guint64 frame_id = 0;
  bool main_frame = false;
  WebKitFrame* frame = nullptr;   // a reference
  JSCContext* context = nullptr;  // a reference
  JSCValue* deliver = nullptr;    // the document's event delivery function
  int own = -1;                   // unknown until first asked
};

struct Bridge {
  WebKitWebExtension* extension = nullptr;
  std::string socket, token, own_module;
  std::shared_ptr<remoting::Client> client;
  bool connect_failed = false;
  guint64 next_doc = 1;
  std::map<guint64, Doc> docs;
  std::map<guint64, guint64> doc_of_frame;
  lumatap::browser::extension::HandleTable handles;
  std::map<std::pair<std::uint64_t, std::string>, DISPID> dispids;  // by UTF-8 name
  bool idle_pending = false;
};
Bridge bridge;

void schedule_events();
void deliver_event(std::uint64_t object, std::u16string_view name, std::vector<VARIANT>& args);

remoting::Client* client() {
  if (bridge.client && bridge.client->connected()) return bridge.client.get();
  if (bridge.connect_failed || bridge.socket.empty()) return nullptr;
  bridge.client = remoting::Client::connect(bridge.socket, bridge.token, 5000);
  if (!bridge.client) {
    bridge.connect_failed = true;
    return nullptr;
  }
  bridge.client->set_event_handler(deliver_event);
  g_unix_fd_add(
      bridge.client->fd(), G_IO_IN,
      [](gint, GIOCondition, gpointer) -> gboolean {
        if (!bridge.client || !bridge.client->connected()) return G_SOURCE_REMOVE;
        bridge.client->dispatch_pending();
        return bridge.client->connected() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      },
      nullptr);
  return bridge.client.get();
}

// ---------------------------------------------------------------------------
// Handles and values of a document's script.

std::uint64_t add_handle(guint64 doc, IDispatch* proxy) {
  return bridge.handles.add(doc, proxy, bridge.client ? bridge.client->id_of(proxy) : 0);
}

bool from_js(JSCValue* value, VARIANT& out) {
  return lumatap::browser::extension::from_js(value, out, [](std::uint64_t h) -> IDispatch* {
    auto* e = bridge.handles.find(h);
    if (!e) return nullptr;
    e->proxy->AddRef();
    return e->proxy;
  });
}

lumatap::browser::extension::NewHandle new_handle_of(guint64 doc) {
  return [doc](IDispatch* d) { return add_handle(doc, d); };
}

JSCValue* to_js(JSCContext* ctx, guint64 doc, const VARIANT& v, std::uint64_t* handle) {
  return lumatap::browser::extension::to_js(ctx, v, new_handle_of(doc), handle);
}

// [status, value]. A call's plain value comes back as itself, which saves the
// array on the common path.
JSCValue* answer(JSCContext* ctx, Status status, JSCValue* value) {
  GPtrArray* items = g_ptr_array_new_with_free_func(g_object_unref);
  g_ptr_array_add(items, jsc_value_new_number(ctx, static_cast<int>(status)));
  g_ptr_array_add(items, value ? value : jsc_value_new_undefined(ctx));
  JSCValue* array = jsc_value_new_array_from_garray(ctx, items);
  g_ptr_array_unref(items);
  return array;
}
JSCValue* error(JSCContext* ctx, const std::string& message) {
  return answer(ctx, Status::error, jsc_value_new_string(ctx, message.c_str()));
}

Doc* doc_of(gpointer data) {
  auto it = bridge.docs.find(GPOINTER_TO_SIZE(data));
  return it == bridge.docs.end() ? nullptr : &it->second;
}

bool own_document(Doc& d) {
  if (d.own < 0) {
    const char* uri = d.frame ? webkit_frame_get_uri(d.frame) : nullptr;
    d.own = uri && lumatap::browser::res_url_names_module(uri, bridge.own_module) ? 1 : 0;
  }
  return d.own == 1;
}

// ---------------------------------------------------------------------------
// The native functions the bootstrap script receives.

JSCValue* js_root(GPtrArray*, gpointer data) {
  JSCContext* ctx = jsc_context_get_current();
  Doc* d = doc_of(data);
  if (!d || !own_document(*d) || !client()) return answer(ctx, Status::value, nullptr);
  remoting::RootRequest request;
  request.kind = remoting::RootKind::Named;
  request.name = u"external:" + lumatap::utf::to_utf16(std::to_string(d->page_id).c_str());
  IDispatch* external = nullptr;
  if (FAILED(bridge.client->get_root(request, &external)) || !external)
    return answer(ctx, Status::value, nullptr);
  std::uint64_t h = add_handle(GPOINTER_TO_SIZE(data), external);
  schedule_events();
  return answer(ctx, Status::object, jsc_value_new_number(ctx, static_cast<double>(h)));
}

JSCValue* js_create(GPtrArray* args, gpointer data) {
  JSCContext* ctx = jsc_context_get_current();
  Doc* d = doc_of(data);
  if (!d || !own_document(*d) || args->len < 2 || !client()) return answer(ctx, Status::value, nullptr);
  gchar* id = jsc_value_to_string(static_cast<JSCValue*>(args->pdata[0]));
  remoting::RootRequest request;
  request.kind = remoting::RootKind::Create;
  bool parsed = lumatap::com::parse_guid("{" + std::string(id ? id : "") + "}", request.clsid);
  g_free(id);
  if (!parsed) return answer(ctx, Status::value, nullptr);
  auto* params = static_cast<JSCValue*>(args->pdata[1]);
  JSCValue* length = jsc_value_object_get_property(params, "length");
  int n = std::min(jsc_value_to_int32(length), 1024);
  g_object_unref(length);
  for (int i = 0; i < n; ++i) {
    JSCValue* pair = jsc_value_object_get_property_at_index(params, static_cast<guint>(i));
    JSCValue* name = jsc_value_object_get_property_at_index(pair, 0);
    JSCValue* value = jsc_value_object_get_property_at_index(pair, 1);
    gchar* ns = jsc_value_to_string(name);
    gchar* vs = jsc_value_to_string(value);
    request.params.emplace_back(lumatap::utf::to_utf16(ns), lumatap::utf::to_utf16(vs));
    g_free(ns);
    g_free(vs);
    g_object_unref(name);
    g_object_unref(value);
    g_object_unref(pair);
  }
  IDispatch* object = nullptr;
  // A class that is not there leaves the element inert.
  if (FAILED(bridge.client->get_root(request, &object)) || !object)
    return answer(ctx, Status::value, nullptr);
  std::uint64_t h = add_handle(GPOINTER_TO_SIZE(data), object);
  schedule_events();
  return answer(ctx, Status::object, jsc_value_new_number(ctx, static_cast<double>(h)));
}

// The member's name as script used it, for messages.
std::string member_name(std::uint64_t object, DISPID id) {
  for (auto& [key, known] : bridge.dispids)
    if (key.first == object && known == id) return key.second;
  return "#" + std::to_string(id);
}

// The script's arguments as variants, last first as they travel.
std::vector<VARIANT> arguments_of(JSCValue* const* args, int count) {
  int n = std::min(count, 64);
  std::vector<VARIANT> values(static_cast<std::size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) from_js(args[i], values[static_cast<std::size_t>(n - 1 - i)]);
  return values;
}

// What a read, write or call of a member gave.
struct Outcome {
  HRESULT hr = S_OK;
  VARIANT result{};     // when it succeeded
  std::string failure;  // the message when it failed
  ~Outcome() { VariantClear(&result); }
};

// Reads, writes or calls member id of the handle's object with the
// arguments, which it clears; name is the member's for messages, empty when
// it is to be looked up.
void run(const HandleTable::Entry& entry, DISPID id, std::string_view name, Access access,
         std::vector<VARIANT> values, Outcome& out) {
  auto n = values.size();
  bool put = access == Access::put;
  WORD flags = access == Access::get ? DISPATCH_PROPERTYGET : put ? DISPATCH_PROPERTYPUT : DISPATCH_METHOD;
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS p{values.data(), put ? &named : nullptr, static_cast<UINT>(n), put ? 1u : 0u};
  EXCEPINFO excep{};
  UINT arg_err = 0;
  out.hr = entry.proxy->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &p, &out.result, &excep, &arg_err);
  for (auto& v : values) VariantClear(&v);
  schedule_events();
  if (FAILED(out.hr)) {
    VariantClear(&out.result);
    std::string description = lumatap::utf::to_utf8(lumatap::com::bstr_view(excep.bstrDescription));
    std::string shown = name.empty() ? member_name(entry.object, id) : std::string(name);
    out.failure =
        shown + ": " + (description.empty() ? "call failed" : description) + " (" + hex_hr(out.hr) + ")";
  }
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrHelpFile);
}

JSCValue* answer_of(JSCContext* ctx, guint64 doc, Access access, DISPID id, Outcome& o) {
  // A method read: script calls it by its id from now on.
  if (access == Access::get && o.hr == DISP_E_MEMBERNOTFOUND)
    return answer(ctx, Status::method, jsc_value_new_number(ctx, id));
  if (FAILED(o.hr)) return error(ctx, o.failure);
  std::uint64_t handle = 0;
  JSCValue* value = to_js(ctx, doc, o.result, &handle);
  return handle ? answer(ctx, Status::object, value) : value;
}

// (handle, name, access, arguments...).
JSCValue* js_invoke(GPtrArray* args, gpointer data) {
  JSCContext* ctx = jsc_context_get_current();
  if (args->len < 3) return error(ctx, "bridge: bad call");
  std::uint64_t h = handle_number(jsc_value_to_double(static_cast<JSCValue*>(args->pdata[0])));
  gchar* name8 = jsc_value_to_string(static_cast<JSCValue*>(args->pdata[1]));
  std::string shown = name8 ? name8 : "";
  g_free(name8);
  auto access = static_cast<Access>(jsc_value_to_int32(static_cast<JSCValue*>(args->pdata[2])));
  auto* entry = bridge.handles.find(h);
  if (!entry || !bridge.client || !bridge.client->connected())
    return error(ctx, shown + ": the object is gone");

  DISPID id;
  auto key = std::make_pair(entry->object, shown);
  if (auto known = bridge.dispids.find(key); entry->object && known != bridge.dispids.end()) {
    id = known->second;
  } else {
    std::u16string name = lumatap::utf::to_utf16(shown);
    LPOLESTR n = name.data();
    HRESULT hr = entry->proxy->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) {
      if (access == Access::get)
        return answer(ctx, Status::missing,
                      jsc_value_new_string(ctx, (shown + ": no such member (" + hex_hr(hr) + ")").c_str()));
      return error(ctx, shown + ": no such member (" + hex_hr(hr) + ")");
    }
    if (entry->object) bridge.dispids[key] = id;
  }
  Outcome o;
  run(*entry, id, shown, access,
      arguments_of(reinterpret_cast<JSCValue* const*>(args->pdata) + 3, static_cast<int>(args->len) - 3), o);
  return answer_of(ctx, GPOINTER_TO_SIZE(data), access, id, o);
}

// A method called by the id its read gave, with no argument, one text or one
// other value: the common calls, through functions of fixed parameters and a
// result in text (as to_answer_text makes it), which the engine passes
// without wrapping them.
char* call_by_id(double handle, int id, std::vector<VARIANT> args, gpointer data) {
  namespace tags = lumatap::browser::extension::tags;
  auto* entry = bridge.handles.find(handle_number(handle));
  std::string text;
  if (!entry || !bridge.client || !bridge.client->connected()) {
    for (auto& v : args) VariantClear(&v);
    text = tags::error + std::string("the object is gone");
  } else {
    Outcome o;
    run(*entry, id, {}, Access::call, std::move(args), o);
    std::uint64_t h = 0;
    text = FAILED(o.hr) ? tags::error + o.failure
                        : lumatap::browser::extension::to_answer_text(
                              o.result, new_handle_of(GPOINTER_TO_SIZE(data)), &h);
  }
  return g_strndup(text.data(), text.size());
}
char* js_call0(double handle, int id, gpointer data) { return call_by_id(handle, id, {}, data); }
char* js_call_text(double handle, int id, const char* text, gpointer data) {
  VARIANT v;
  v.vt = VT_BSTR;
  v.bstrVal = lumatap::com::alloc_bstr(lumatap::utf::to_utf16(text));
  return call_by_id(handle, id, {v}, data);
}
char* js_call1(double handle, int id, JSCValue* arg, gpointer data) {
  return call_by_id(handle, id, arguments_of(&arg, 1), data);
}

JSCValue* js_release(GPtrArray* args, gpointer) {
  JSCContext* ctx = jsc_context_get_current();
  if (args->len >= 1)
    bridge.handles.release(handle_number(jsc_value_to_double(static_cast<JSCValue*>(args->pdata[0]))));
  return jsc_value_new_undefined(ctx);
}

JSCValue* js_set_deliver(GPtrArray* args, gpointer data) {
  JSCContext* ctx = jsc_context_get_current();
  Doc* d = doc_of(data);
  if (d && args->len >= 1 && jsc_value_is_function(static_cast<JSCValue*>(args->pdata[0]))) {
    if (d->deliver) g_object_unref(d->deliver);
    d->deliver = JSC_VALUE(g_object_ref(args->pdata[0]));
  }
  return jsc_value_new_undefined(ctx);
}

JSCValue* js_snapshot(GPtrArray* args, gpointer data) {
  JSCContext* ctx = jsc_context_get_current();
  Doc* d = doc_of(data);
  if (!d || args->len < 5) return jsc_value_new_undefined(ctx);
  Snapshot s;
  s.top_level = d->main_frame;
  s.frame_id = d->frame_id;
  gchar* title = jsc_value_to_string(static_cast<JSCValue*>(args->pdata[0]));
  gchar* url = jsc_value_to_string(static_cast<JSCValue*>(args->pdata[1]));
  s.title = lumatap::utf::to_utf16(title).substr(0, lumatap::browser::kMaxSnapshotText);
  s.url = lumatap::utf::to_utf16(url).substr(0, lumatap::browser::kMaxSnapshotText);
  g_free(title);
  g_free(url);
  s.has_body = jsc_value_to_boolean(static_cast<JSCValue*>(args->pdata[2]));
  s.bottom_margin = jsc_value_to_int32(static_cast<JSCValue*>(args->pdata[3]));
  auto* flat = static_cast<JSCValue*>(args->pdata[4]);
  JSCValue* length = jsc_value_object_get_property(flat, "length");
  int n =
      std::clamp(jsc_value_to_int32(length), 0, static_cast<int>(lumatap::browser::kMaxSnapshotElements * 3));
  g_object_unref(length);
  for (int i = 0; i + 2 < n; i += 3) {
    lumatap::browser::ElementBox box;
    std::int32_t v[3];
    for (int k = 0; k < 3; ++k) {
      JSCValue* x = jsc_value_object_get_property_at_index(flat, static_cast<guint>(i + k));
      v[k] = jsc_value_to_int32(x);
      g_object_unref(x);
    }
    box.offset_top = v[0];
    box.offset_height = v[1];
    box.offset_parent = v[2] >= 0 && v[2] < static_cast<std::int32_t>(s.elements.size()) ? v[2] : -1;
    s.elements.push_back(box);
  }
  WebKitWebPage* page = webkit_web_extension_get_page(bridge.extension, d->page_id);
  if (page) {
    auto bytes = lumatap::browser::encode_snapshot(s);
    GVariant* payload = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
    webkit_web_page_send_message_to_view(page, webkit_user_message_new("lumatap-snapshot", payload), nullptr,
                                         nullptr, nullptr);
  }
  return jsc_value_new_undefined(ctx);
}

// ---------------------------------------------------------------------------
// Events from the program's objects reach their elements from the main loop.

void deliver_event(std::uint64_t object, std::u16string_view name, std::vector<VARIANT>& args) {
  auto targets = bridge.handles.holders(object);
  std::string event = lumatap::utf::to_utf8(name);
  for (auto [doc_id, h] : targets) {
    auto it = bridge.docs.find(doc_id);
    if (it == bridge.docs.end() || !it->second.deliver) continue;
    Doc& d = it->second;
    GPtrArray* items = g_ptr_array_new_with_free_func(g_object_unref);
    for (const VARIANT& v : args) {
      std::uint64_t handle = 0;
      JSCValue* value = to_js(d.context, doc_id, v, &handle);
      if (handle) {
        // Event arguments that are objects arrive as plain handles' numbers
        // would be useless; such events carry none in practice.
        bridge.handles.release(handle);
        g_object_unref(value);
        value = jsc_value_new_null(d.context);
      }
      g_ptr_array_add(items, value);
    }
    JSCValue* list = jsc_value_new_array_from_garray(d.context, items);
    g_ptr_array_unref(items);
    JSCValue* r = jsc_value_function_call(d.deliver, G_TYPE_DOUBLE, static_cast<double>(h), G_TYPE_STRING,
                                          event.c_str(), JSC_TYPE_VALUE, list, G_TYPE_NONE);
    if (r) g_object_unref(r);
    g_object_unref(list);
    jsc_context_clear_exception(d.context);
  }
}

gboolean on_idle_events(gpointer) {
  bridge.idle_pending = false;
  if (bridge.client && bridge.client->connected()) bridge.client->dispatch_pending();
  return G_SOURCE_REMOVE;
}

void schedule_events() {
  if (bridge.idle_pending || !bridge.client || !bridge.client->has_pending_events()) return;
  bridge.idle_pending = true;
  g_idle_add(on_idle_events, nullptr);
}

// ---------------------------------------------------------------------------

void drop_doc(guint64 id) {
  auto it = bridge.docs.find(id);
  if (it == bridge.docs.end()) return;
  bridge.handles.drop_document(id);
  Doc& d = it->second;
  if (d.deliver) g_object_unref(d.deliver);
  if (d.context) g_object_unref(d.context);
  if (d.frame) g_object_unref(d.frame);
  bridge.doc_of_frame.erase(d.frame_id);
  bridge.docs.erase(it);
}

void add_function(JSCContext* ctx, JSCValue* native, const char* name, GCallback fn, guint64 doc) {
  JSCValue* f =
      jsc_value_new_function_variadic(ctx, name, fn, GSIZE_TO_POINTER(doc), nullptr, JSC_TYPE_VALUE);
  jsc_value_object_set_property(native, name, f);
  g_object_unref(f);
}

// A function of fixed parameters whose result is text.
void add_text_function(JSCContext* ctx, JSCValue* native, const char* name, GCallback fn, guint64 doc,
                       std::initializer_list<GType> parameters) {
  std::vector<GType> types(parameters);
  JSCValue* f = jsc_value_new_functionv(ctx, name, fn, GSIZE_TO_POINTER(doc), nullptr, G_TYPE_STRING,
                                        static_cast<guint>(types.size()), types.data());
  jsc_value_object_set_property(native, name, f);
  g_object_unref(f);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  guint64 frame_id = webkit_frame_get_id(frame);
  guint64 page_id = webkit_web_page_get_id(page);
  bool main = webkit_frame_is_main_frame(frame);
  // A new document replaces the frame's old one; a new top document takes
  // every frame of the page with it.
  if (auto it = bridge.doc_of_frame.find(frame_id); it != bridge.doc_of_frame.end()) drop_doc(it->second);
  if (main) {
    std::vector<guint64> gone;
    for (auto& [id, d] : bridge.docs)
      if (d.page_id == page_id) gone.push_back(id);
    for (guint64 id : gone) drop_doc(id);
  }
  guint64 doc = bridge.next_doc++;
  Doc& d = bridge.docs[doc];
  d.page_id = page_id;
  d.frame_id = frame_id;
  d.main_frame = main;
  d.frame = WEBKIT_FRAME(g_object_ref(frame));
  d.context = webkit_frame_get_js_context_for_script_world(frame, world);
  bridge.doc_of_frame[frame_id] = doc;

  JSCContext* ctx = d.context;
  JSCValue* native = jsc_value_new_object(ctx, nullptr, nullptr);
  add_function(ctx, native, "root", G_CALLBACK(js_root), doc);
  add_function(ctx, native, "create", G_CALLBACK(js_create), doc);
  add_function(ctx, native, "invoke", G_CALLBACK(js_invoke), doc);
  add_text_function(ctx, native, "call0", G_CALLBACK(js_call0), doc, {G_TYPE_DOUBLE, G_TYPE_INT});
  add_text_function(ctx, native, "callText", G_CALLBACK(js_call_text), doc,
                    {G_TYPE_DOUBLE, G_TYPE_INT, G_TYPE_STRING});
  add_text_function(ctx, native, "call1", G_CALLBACK(js_call1), doc,
                    {G_TYPE_DOUBLE, G_TYPE_INT, JSC_TYPE_VALUE});
  add_function(ctx, native, "release", G_CALLBACK(js_release), doc);
  add_function(ctx, native, "setDeliver", G_CALLBACK(js_set_deliver), doc);
  add_function(ctx, native, "snapshot", G_CALLBACK(js_snapshot), doc);
  JSCValue* yes = jsc_value_new_boolean(ctx, TRUE);
  jsc_value_object_set_property(native, "hosting", yes);
  g_object_unref(yes);
  JSCValue* boot = jsc_context_evaluate(ctx, lumatap::browser::extension::kBootstrap, -1);
  if (boot && jsc_value_is_function(boot)) {
    JSCValue* r = jsc_value_function_call(boot, JSC_TYPE_VALUE, native, G_TYPE_NONE);
    if (r) g_object_unref(r);
  }
  if (JSCException* e = jsc_context_get_exception(ctx)) {
    std::fprintf(stderr, "browser extension: %s\n", jsc_exception_get_message(e));
    jsc_context_clear_exception(ctx);
  }
  if (boot) g_object_unref(boot);
  g_object_unref(native);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* user_data) {
  bridge.extension = extension;
  if (user_data && g_variant_is_of_type(const_cast<GVariant*>(user_data), G_VARIANT_TYPE("(sss)"))) {
    const gchar *socket = nullptr, *token = nullptr, *own = nullptr;
    g_variant_get(const_cast<GVariant*>(user_data), "(&s&s&s)", &socket, &token, &own);
    bridge.socket = socket;
    bridge.token = token;
    bridge.own_module = own;
  }
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
}
