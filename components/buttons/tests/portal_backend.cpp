// A desktop's global-shortcuts backend for the tests: serves
// org.freedesktop.impl.portal.GlobalShortcuts to xdg-desktop-portal on a
// private bus, and a control interface through which a test presses a
// shortcut (Activate), reads what was bound (Bound) and ends the sessions as
// a user revoking them would (EndSessions).
//   portal_backend [--bind-answer N]   (N: the Response code of BindShortcuts)
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char* kName = "org.freedesktop.impl.portal.desktop.lumatest";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kImpl = "org.freedesktop.impl.portal.GlobalShortcuts";

// Written from the published backend interface, the parts the frontend calls.
constexpr const char* kXml = R"xml(<node>
  <interface name="org.freedesktop.impl.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="o" name="handle" direction="in"/>
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="s" name="app_id" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="u" name="response" direction="out"/>
      <arg type="a{sv}" name="results" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="handle" direction="in"/>
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="u" name="response" direction="out"/>
      <arg type="a{sv}" name="results" direction="out"/>
    </method>
    <method name="ListShortcuts">
      <arg type="o" name="handle" direction="in"/>
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="u" name="response" direction="out"/>
      <arg type="a{sv}" name="results" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o" name="session_handle"/>
      <arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/>
      <arg type="a{sv}" name="options"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.impl.portal.Session">
    <method name="Close"/>
    <signal name="Closed"/>
  </interface>
  <interface name="org.lumatap.test.PortalControl">
    <method name="Activate">
      <arg type="s" name="shortcut_id" direction="in"/>
      <arg type="u" name="sessions" direction="out"/>
    </method>
    <method name="EndSessions"/>
    <method name="Bound">
      <arg type="a(ssss)" name="shortcuts" direction="out"/>
    </method>
  </interface>
</node>)xml";

struct Bound {
  std::string id, description, trigger;
};

struct Backend {
  GDBusConnection* bus = nullptr;
  GDBusInterfaceInfo* session_interface = nullptr;
  guint32 bind_answer = 0;
  std::vector<std::string> sessions;  // in the order created
  std::map<std::string, std::vector<Bound>> bound;
};

GVariant* shortcuts_result(const std::vector<Bound>& list) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a(sa{sv})"));
  for (const Bound& s : list) {
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&props, "{sv}", "description", g_variant_new_string(s.description.c_str()));
    g_variant_builder_add(&props, "{sv}", "trigger_description", g_variant_new_string(s.trigger.c_str()));
    g_variant_builder_add(&b, "(s@a{sv})", s.id.c_str(), g_variant_builder_end(&props));
  }
  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&results, "{sv}", "shortcuts", g_variant_builder_end(&b));
  return g_variant_builder_end(&results);
}

GVariant* empty_results() { return g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0); }

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
             GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
  auto* be = static_cast<Backend*>(data);
  std::string m = method;
  if (m == "CreateSession") {
    const char* session = nullptr;
    g_variant_get(params, "(&o&o&s@a{sv})", nullptr, &session, nullptr, nullptr);
    be->sessions.push_back(session);
    static const GDBusInterfaceVTable closable = {on_call, nullptr, nullptr, {}};
    g_dbus_connection_register_object(be->bus, session, be->session_interface, &closable, be, nullptr,
                                      nullptr);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u@a{sv})", 0u, empty_results()));
  } else if (m == "BindShortcuts") {
    const char* session = nullptr;
    GVariantIter* it = nullptr;
    g_variant_get(params, "(&o&oa(sa{sv})&s@a{sv})", nullptr, &session, &it, nullptr, nullptr);
    std::vector<Bound> list;
    const char* id = nullptr;
    GVariant* props = nullptr;
    while (g_variant_iter_next(it, "(&s@a{sv})", &id, &props)) {
      Bound s;
      s.id = id;
      const char* text = nullptr;
      if (g_variant_lookup(props, "description", "&s", &text)) s.description = text;
      if (g_variant_lookup(props, "preferred_trigger", "&s", &text)) s.trigger = text;
      g_variant_unref(props);
      list.push_back(s);
    }
    g_variant_iter_free(it);
    if (be->bind_answer != 0) {
      g_dbus_method_invocation_return_value(invocation,
                                            g_variant_new("(u@a{sv})", be->bind_answer, empty_results()));
      return;
    }
    be->bound[session] = list;
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u@a{sv})", 0u, shortcuts_result(list)));
  } else if (m == "ListShortcuts") {
    const char* session = nullptr;
    g_variant_get(params, "(&o&o)", nullptr, &session);
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(u@a{sv})", 0u, shortcuts_result(be->bound[session])));
  } else if (m == "Activate") {
    const char* id = nullptr;
    g_variant_get(params, "(&s)", &id);
    guint32 count = 0;
    for (const auto& [session, list] : be->bound)
      for (const Bound& s : list)
        if (s.id == id) {
          GVariant* empty = empty_results();
          g_dbus_connection_emit_signal(
              be->bus, nullptr, kPath, kImpl, "Activated",
              g_variant_new("(ost@a{sv})", session.c_str(), id,
                            static_cast<guint64>(g_get_monotonic_time() / 1000), empty),
              nullptr);
          ++count;
        }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", count));
  } else if (m == "Close") {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (m == "EndSessions") {
    for (const std::string& session : be->sessions)
      g_dbus_connection_emit_signal(be->bus, nullptr, session.c_str(), "org.freedesktop.impl.portal.Session",
                                    "Closed", nullptr, nullptr);
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (m == "Bound") {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a(ssss)"));
    for (const auto& [session, list] : be->bound)
      for (const Bound& s : list)
        g_variant_builder_add(&b, "(ssss)", session.c_str(), s.id.c_str(), s.description.c_str(),
                              s.trigger.c_str());
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@a(ssss))", g_variant_builder_end(&b)));
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                               method);
  }
}

GVariant* on_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**,
                 gpointer) {
  return g_variant_new_uint32(1);
}

}  // namespace

int main(int argc, char** argv) {
  Backend be;
  for (int i = 1; i + 1 < argc; i += 2)
    if (std::strcmp(argv[i], "--bind-answer") == 0)
      be.bind_answer = static_cast<guint32>(std::atoi(argv[i + 1]));
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address) return 2;
  GError* error = nullptr;
  be.bus = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!be.bus) {
    std::fprintf(stderr, "portal_backend: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
  static const GDBusInterfaceVTable vtable = {on_call, on_get, nullptr, {}};
  auto interface = [&](const char* name) { return g_dbus_node_info_lookup_interface(node, name); };
  be.session_interface = interface("org.freedesktop.impl.portal.Session");
  g_dbus_connection_register_object(be.bus, kPath, interface(kImpl), &vtable, &be, nullptr, nullptr);
  g_dbus_connection_register_object(be.bus, "/org/lumatap/test", interface("org.lumatap.test.PortalControl"),
                                    &vtable, &be, nullptr, nullptr);
  g_bus_own_name_on_connection(be.bus, kName, G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr, nullptr,
                               nullptr);
  // Ends with the bus.
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_signal_connect_swapped(be.bus, "closed", G_CALLBACK(g_main_loop_quit), loop);
  g_main_loop_run(loop);
  return 0;
}
