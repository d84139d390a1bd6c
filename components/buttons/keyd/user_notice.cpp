#include "keyd/user_notice.h"

#include <gio/gio.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace lumatap::buttons::keyd {
namespace {

constexpr const char* kAppName = "Lumatap buttons";
// Long enough for a busy desktop, short enough that presses wait little.
constexpr int kBusTimeoutMs = 3000;
constexpr int kWindowTimeoutMs = 10000;

struct Unref {
  void operator()(gpointer p) const { g_object_unref(p); }
};
using Connection = std::unique_ptr<GDBusConnection, Unref>;

// The session bus when the session has one. Never GLib's own lookup, which
// may launch a bus of its own that would outlive us.
Connection session_bus() {
  std::string address;
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) {
    address = a;
  } else if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r) {
    std::error_code ec;
    std::filesystem::path bus = std::filesystem::path(r) / "bus";
    if (!std::filesystem::is_socket(bus, ec)) return nullptr;
    gchar* escaped = g_dbus_address_escape_value(bus.c_str());
    address = std::string("unix:path=") + escaped;
    g_free(escaped);
  } else {
    return nullptr;
  }
  auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  return Connection(g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, nullptr));
}

GVariant* call(GDBusConnection* bus, const char* method, GVariant* args, const char* reply_type) {
  return g_dbus_connection_call_sync(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                     "org.freedesktop.Notifications", method, args,
                                     G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs,
                                     nullptr, nullptr);
}

// A server that reads markup in the body would swallow a path's "<" or "&".
bool server_reads_markup(GDBusConnection* bus) {
  GVariant* reply = call(bus, "GetCapabilities", nullptr, "(as)");
  if (!reply) return false;
  GVariantIter* caps = nullptr;
  g_variant_get(reply, "(as)", &caps);
  bool markup = false;
  const gchar* cap;
  while (g_variant_iter_next(caps, "&s", &cap)) markup = markup || g_str_equal(cap, "body-markup");
  g_variant_iter_free(caps);
  g_variant_unref(reply);
  return markup;
}

bool notify(const std::string& summary, const std::string& body) {
  Connection bus = session_bus();
  if (!bus) return false;
  std::string text = body;
  if (server_reads_markup(bus.get())) {
    gchar* escaped = g_markup_escape_text(body.c_str(), -1);
    text = escaped;
    g_free(escaped);
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1));
  const gchar* no_actions[] = {nullptr};
  GVariant* args = g_variant_new("(susss^as@a{sv}i)", kAppName, 0u, "dialog-error", summary.c_str(),
                                 text.c_str(), no_actions, g_variant_builder_end(&hints), -1);
  GVariant* reply = call(bus.get(), "Notify", args, "(u)");
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

// The message window program beside this one.
std::string window_program() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  return (self.parent_path() / "lumatap-notice").string();
}

// The window program says "shown" once its window is up; it lives on
// without us (GLib's spawn leaves no child to reap).
bool show_window(const std::string& summary, const std::string& body) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
  std::string program = window_program();
  if (program.empty() || ::access(program.c_str(), X_OK) != 0) return false;
  gchar* argv[] = {program.data(), const_cast<gchar*>(summary.c_str()), const_cast<gchar*>(body.c_str()),
                   nullptr};
  gint out = -1;
  if (!g_spawn_async_with_pipes(nullptr, argv, nullptr, G_SPAWN_STDERR_TO_DEV_NULL, nullptr, nullptr,
                                nullptr, nullptr, &out, nullptr, nullptr))
    return false;
  std::string said;
  char buf[16];
  pollfd p{out, POLLIN, 0};
  while (said.size() < 6 && ::poll(&p, 1, kWindowTimeoutMs) > 0) {
    ssize_t n = ::read(out, buf, sizeof buf);
    if (n <= 0) break;
    said.append(buf, static_cast<size_t>(n));
  }
  ::close(out);
  return said.rfind("shown", 0) == 0;
}

}  // namespace

void tell_user(const std::string& summary, const std::string& body) {
  if (notify(summary, body) || show_window(summary, body)) return;
  std::fprintf(stderr, "lumatap-keyd: %s: %s\n", summary.c_str(), body.c_str());
}

}  // namespace lumatap::buttons::keyd
