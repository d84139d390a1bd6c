// A notification server for tests: owns org.freedesktop.Notifications on the
// session bus and prints each notice as "NOTICE app|summary|body" on stdout.
// With "markup" it says it reads markup in the body, as many desktops' do.
// Prints "ready" once it owns the name.
#include <gio/gio.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kInterface = R"(<node><interface name="org.freedesktop.Notifications">
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
</interface></node>)";

bool markup = false;
guint next_id = 1;

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* args,
             GDBusMethodInvocation* invocation, gpointer) {
  if (std::strcmp(method, "GetCapabilities") == 0) {
    const gchar* caps[] = {"body", markup ? "body-markup" : nullptr, nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
    return;
  }
  const gchar *app, *icon, *summary, *body;
  guint replaces;
  g_variant_get(args, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, nullptr, nullptr,
                nullptr);
  std::printf("NOTICE %s|%s|%s\n", app, summary, body);
  std::fflush(stdout);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", next_id++));
}

void on_bus(GDBusConnection* bus, const gchar*, gpointer) {
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", node->interfaces[0], &vtable,
                                    nullptr, nullptr, nullptr);
  g_dbus_node_info_unref(node);
}

void on_name(GDBusConnection*, const gchar*, gpointer) {
  std::puts("ready");
  std::fflush(stdout);
}

void on_lost(GDBusConnection*, const gchar*, gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); }

}  // namespace

int main(int argc, char** argv) {
  markup = argc > 1 && std::strcmp(argv[1], "markup") == 0;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE, on_bus,
                 on_name, on_lost, loop, nullptr);
  g_main_loop_run(loop);
  return 1;
}
