#include "keyd/portal_shortcuts.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace lumatap::buttons::keyd {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcuts = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
constexpr const char* kSession = "org.freedesktop.portal.Session";
// A portal started on demand may take a while; after that, no answer means none.
constexpr int kProbeTimeoutMs = 10000;
// A portal that went away is asked for again after this, unless it came back by itself.
constexpr guint kRestartDelayMs = 1000;

std::string message_of(GError* error) {
  if (g_dbus_error_is_remote_error(error)) g_dbus_error_strip_remote_error(error);
  std::string m = error->message;
  g_error_free(error);
  return m;
}

// The portal going away answers calls under way with these; anything else is the portal's own no.
bool portal_gone(const GError* error) {
  return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED);
}

GVariant* token_options(const std::string& token, const std::string& session_token = {}) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&b, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  if (!session_token.empty())
    g_variant_builder_add(&b, "{sv}", "session_handle_token", g_variant_new_string(session_token.c_str()));
  return g_variant_builder_end(&b);
}

}  // namespace

// Everything here runs on the conversation's thread, in its main context.
struct PortalShortcuts::Conversation {
  enum class Step { None, Create, Bind };

  PortalShortcuts* owner = nullptr;
  std::vector<Shortcut> shortcuts;
  GDBusConnection* bus = nullptr;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  guint name_watch = 0, activated = 0, response = 0, closed = 0;
  GSource* restart = nullptr;
  Step step = Step::None;
  std::string request;  // the Request object whose Response is awaited
  std::string session;  // ours, once created
  // The portal's unique name: a signal from anyone else on the bus is not the portal's.
  std::string portal_owner;
  unsigned serial = 0;
  // Bumped when the portal goes: answers to the old one's requests are dropped.
  unsigned generation = 0;
  struct Call {
    Conversation* self;
    unsigned generation;
  };

  std::string address;
  // Ends a probe under way when the service stops.
  GCancellable* cancel = g_cancellable_new();

  void run() {
    g_main_context_push_thread_default(context);
    std::string why;
    if (connect(why)) {
      post(SourceState::Found, "the desktop offers the global-shortcuts portal");
      converse();
    } else {
      post(SourceState::Absent, why);
    }
    g_main_context_pop_thread_default(context);
  }

  bool connect(std::string& why) {
    if (address.empty()) {
      why = "no session bus";
      return false;
    }
    GError* error = nullptr;
    bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancel, &error);
    if (!bus) {
      why = "the session bus cannot be reached: " + message_of(error);
      return false;
    }
    // Asking for the interface's version also starts a portal that waits to be activated.
    GVariant* reply =
        g_dbus_connection_call_sync(bus, kPortal, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
                                    g_variant_new("(ss)", kShortcuts, "version"), G_VARIANT_TYPE("(v)"),
                                    G_DBUS_CALL_FLAGS_NONE, kProbeTimeoutMs, cancel, &error);
    if (!reply) {
      why = "no global-shortcuts portal on the session bus: " + message_of(error);
      return false;
    }
    g_variant_unref(reply);
    return true;
  }

  void converse() {
    activated =
        g_dbus_connection_signal_subscribe(bus, kPortal, kShortcuts, "Activated", kPortalPath, nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, on_activated, this, nullptr);
    name_watch = g_bus_watch_name_on_connection(bus, kPortal, G_BUS_NAME_WATCHER_FLAGS_NONE, on_appeared,
                                                on_vanished, this, nullptr);
    g_main_loop_run(loop);
    cancel_restart();
    g_bus_unwatch_name(name_watch);
    forget();
    g_dbus_connection_signal_unsubscribe(bus, activated);
    // Whatever the bus still owes us is dispatched before the context goes.
    while (g_main_context_iteration(context, FALSE)) {
    }
  }

  void post(SourceState state, std::string what) {
    Event e;
    e.state = state;
    e.what = std::move(what);
    owner->post(std::move(e));
  }

  // The object path the portal will give the request made with token.
  std::string request_path(const std::string& token) const {
    std::string sender = g_dbus_connection_get_unique_name(bus) + 1;  // without the ':'
    for (char& c : sender)
      if (c == '.') c = '_';
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
  }

  void await(Step s, const std::string& path) {
    if (response) g_dbus_connection_signal_unsubscribe(bus, response);
    step = s;
    request = path;
    response = g_dbus_connection_signal_subscribe(bus, kPortal, kRequest, "Response", path.c_str(), nullptr,
                                                  G_DBUS_SIGNAL_FLAGS_NONE, on_response, this, nullptr);
  }

  void forget() {
    if (response) g_dbus_connection_signal_unsubscribe(bus, response);
    if (closed) g_dbus_connection_signal_unsubscribe(bus, closed);
    response = closed = 0;
    step = Step::None;
    request.clear();
    session.clear();
  }

  // The Response signal is subscribed before the call, so it cannot be missed.
  void create_session() {
    std::string token = "lumatap" + std::to_string(++serial);
    await(Step::Create, request_path(token));
    call("CreateSession",
         g_variant_new("(@a{sv})", token_options(token, "lumatap_session" + std::to_string(serial))));
  }

  void bind() {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
    for (const Shortcut& s : shortcuts) {
      GVariantBuilder props;
      g_variant_builder_init(&props, G_VARIANT_TYPE_VARDICT);
      // D-Bus strings must be UTF-8; a stray byte must not cost the whole binding.
      gchar* description = g_utf8_make_valid(s.description.c_str(), -1);
      g_variant_builder_add(&props, "{sv}", "description", g_variant_new_take_string(description));
      // A key name of the table that is not UTF-8 names no keysym either.
      if (!s.trigger.empty() && g_utf8_validate(s.trigger.c_str(), -1, nullptr))
        g_variant_builder_add(&props, "{sv}", "preferred_trigger", g_variant_new_string(s.trigger.c_str()));
      g_variant_builder_add(&list, "(s@a{sv})", s.name.c_str(), g_variant_builder_end(&props));
    }
    std::string token = "lumatap" + std::to_string(++serial);
    await(Step::Bind, request_path(token));
    // No window of ours to be the parent of the desktop's dialog.
    call("BindShortcuts", g_variant_new("(o@a(sa{sv})s@a{sv})", session.c_str(), g_variant_builder_end(&list),
                                        "", token_options(token)));
  }

  void call(const char* method, GVariant* args) {
    g_dbus_connection_call(bus, kPortal, kPortalPath, kShortcuts, method, args, G_VARIANT_TYPE("(o)"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, on_reply,
                           new Call{this, generation});
  }

  static void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Call> c(static_cast<Call*>(data));
    Conversation* self = c->self;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (c->generation != self->generation) {
      if (reply) g_variant_unref(reply);
      if (error) g_error_free(error);
      return;
    }
    if (!reply) {
      bool gone = portal_gone(error);
      std::string m = message_of(error);
      self->forget();
      // Gone: the name watch brings it back.
      self->post(gone ? SourceState::Waiting : SourceState::Refused,
                 "the portal did not take the request: " + m);
      return;
    }
    const char* handle = nullptr;
    g_variant_get(reply, "(&o)", &handle);
    // Portals older than the handle tokens answer on a path of their own.
    if (self->request != handle) self->await(self->step, handle);
    g_variant_unref(reply);
  }

  static void on_response(GDBusConnection*, const gchar* sender, const gchar* path, const gchar*,
                          const gchar*, GVariant* params, gpointer data) {
    auto* self = static_cast<Conversation*>(data);
    if (self->portal_owner != sender || self->request != path ||
        !g_variant_is_of_type(params, G_VARIANT_TYPE("(ua{sv})")))
      return;
    guint32 code = 0;
    GVariant* results = nullptr;
    g_variant_get(params, "(u@a{sv})", &code, &results);
    Step step = self->step;
    g_dbus_connection_signal_unsubscribe(self->bus, self->response);
    self->response = 0;
    self->step = Step::None;
    self->request.clear();
    if (step == Step::Create) self->created(code, results);
    if (step == Step::Bind) self->bound(code, results);
    g_variant_unref(results);
  }

  void created(guint32 code, GVariant* results) {
    if (code != 0) {
      post(SourceState::Refused,
           "the desktop would not open a shortcuts session (answer " + std::to_string(code) + ")");
      return;
    }
    // A string in the published interface, though it is an object path.
    const char* handle = nullptr;
    if (!g_variant_lookup(results, "session_handle", "&s", &handle) &&
        !g_variant_lookup(results, "session_handle", "&o", &handle)) {
      post(SourceState::Refused, "the portal's answer named no session");
      return;
    }
    if (!g_variant_is_object_path(handle)) {
      post(SourceState::Refused, "the portal's answer named no valid session");
      return;
    }
    session = handle;
    closed = g_dbus_connection_signal_subscribe(bus, kPortal, kSession, "Closed", handle, nullptr,
                                                G_DBUS_SIGNAL_FLAGS_NONE, on_closed, this, nullptr);
    bind();
  }

  void bound(guint32 code, GVariant* results) {
    if (code != 0) {
      post(SourceState::Refused,
           code == 1 ? "the buttons' shortcuts were declined on the desktop"
                     : "the desktop refused the buttons' shortcuts (answer " + std::to_string(code) + ")");
      return;
    }
    std::string names;
    int count = 0;
    GVariant* list = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"));
    if (list) {
      GVariantIter it;
      g_variant_iter_init(&it, list);
      const char* name = nullptr;
      GVariant* props = nullptr;
      while (g_variant_iter_next(&it, "(&s@a{sv})", &name, &props)) {
        if (find(name)) {
          ++count;
          const char* trigger = nullptr;
          names += std::string(names.empty() ? "" : ", ") + name;
          if (g_variant_lookup(props, "trigger_description", "&s", &trigger) && *trigger)
            names += std::string(" (") + trigger + ")";
        }
        g_variant_unref(props);
      }
      g_variant_unref(list);
    }
    if (count == 0) {
      post(SourceState::Refused, "the desktop bound none of the buttons' shortcuts");
      return;
    }
    post(SourceState::Catching,
         std::to_string(count) + " of " + std::to_string(shortcuts.size()) + " shortcuts bound: " + names);
  }

  const Shortcut* find(const char* name) const {
    for (const Shortcut& s : shortcuts)
      if (s.name == name) return &s;
    return nullptr;
  }

  static void on_activated(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                           GVariant* params, gpointer data) {
    auto* self = static_cast<Conversation*>(data);
    if (self->portal_owner != sender || !g_variant_is_of_type(params, G_VARIANT_TYPE("(osta{sv})"))) return;
    const char* session = nullptr;
    const char* name = nullptr;
    g_variant_get(params, "(&o&sta{sv})", &session, &name, nullptr, nullptr);
    const Shortcut* s = self->session == session ? self->find(name) : nullptr;
    if (!s) return;  // another session's, or not ours
    Event e;
    e.press = true;
    e.id = s->id;
    self->owner->post(std::move(e));
  }

  static void on_closed(GDBusConnection*, const gchar* sender, const gchar* path, const gchar*, const gchar*,
                        GVariant*, gpointer data) {
    auto* self = static_cast<Conversation*>(data);
    if (self->portal_owner != sender || self->session != path) return;
    self->forget();
    self->post(SourceState::Refused, "the desktop ended the buttons' shortcuts session");
  }

  // A portal that crashed comes back only when someone asks for it: the bus
  // starts it on demand where the desktop installed it so.
  void schedule_restart() {
    cancel_restart();
    restart = g_timeout_source_new(kRestartDelayMs);
    g_source_set_callback(
        restart,
        [](gpointer data) {
          auto* self = static_cast<Conversation*>(data);
          g_source_unref(self->restart);
          self->restart = nullptr;
          // No reply wanted: the name watch sees the portal when it is there.
          g_dbus_connection_call(self->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus", "StartServiceByName",
                                 g_variant_new("(su)", kPortal, 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                                 nullptr, nullptr, nullptr);
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
    g_source_attach(restart, context);
  }

  void cancel_restart() {
    if (!restart) return;
    g_source_destroy(restart);
    g_source_unref(restart);
    restart = nullptr;
  }

  static void on_appeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer data) {
    auto* self = static_cast<Conversation*>(data);
    self->cancel_restart();
    self->forget();
    self->portal_owner = owner;
    self->create_session();
  }

  static void on_vanished(GDBusConnection*, const gchar*, gpointer data) {
    auto* self = static_cast<Conversation*>(data);
    ++self->generation;
    self->portal_owner.clear();
    bool had = self->step != Step::None || !self->session.empty();
    self->forget();
    if (!had) return;
    self->post(SourceState::Waiting, "the portal went away; the shortcuts are bound again when it is back");
    self->schedule_restart();
  }
};

std::string session_bus_address() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return {};
  std::string path = std::string(runtime) + "/bus";
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
  gchar* escaped = g_dbus_address_escape_value(path.c_str());
  std::string out = std::string("unix:path=") + escaped;
  g_free(escaped);
  return out;
}

std::unique_ptr<PortalShortcuts> PortalShortcuts::open(std::vector<Shortcut> shortcuts) {
  std::unique_ptr<PortalShortcuts> p(new PortalShortcuts);
  if (::pipe2(p->wake_, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
  p->conversation_ = std::make_unique<Conversation>();
  Conversation& c = *p->conversation_;
  c.owner = p.get();
  c.shortcuts = std::move(shortcuts);
  c.address = session_bus_address();
  c.context = g_main_context_new();
  c.loop = g_main_loop_new(c.context, FALSE);
  p->thread_ = std::thread([&c] { c.run(); });
  return p;
}

PortalShortcuts::~PortalShortcuts() {
  if (conversation_) {
    Conversation& c = *conversation_;
    // An idle source of its own context ends the loop even before it has started running.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(
        quit,
        [](gpointer loop) {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        c.loop, nullptr);
    g_source_attach(quit, c.context);
    g_source_unref(quit);
    g_cancellable_cancel(c.cancel);
    thread_.join();
    g_object_unref(c.cancel);
    if (c.bus) {
      g_dbus_connection_close_sync(c.bus, nullptr, nullptr);
      g_object_unref(c.bus);
    }
    g_main_loop_unref(c.loop);
    g_main_context_unref(c.context);
  }
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

void PortalShortcuts::post(Event e) {
  {
    std::lock_guard g(mutex_);
    events_.push_back(std::move(e));
  }
  char byte = 1;
  // A full pipe already wakes the service.
  [[maybe_unused]] ssize_t n = ::write(wake_[1], &byte, 1);
}

void PortalShortcuts::dispatch(const KeyEvents& on) {
  char buf[64];
  while (::read(wake_[0], buf, sizeof buf) > 0) {
  }
  std::vector<Event> events;
  {
    std::lock_guard g(mutex_);
    events.swap(events_);
  }
  for (const Event& e : events) {
    if (e.press && on.pressed) on.pressed(e.id);
    if (!e.press && on.changed) on.changed(e.state, e.what);
  }
}

}  // namespace lumatap::buttons::keyd
