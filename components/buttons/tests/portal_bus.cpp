#include "portal_bus.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "temp_dir.h"
#include "wait.h"

namespace lumatap::buttons::test {
namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kFrontend = "/usr/libexec/xdg-desktop-portal";
constexpr const char* kBackendName = "org.freedesktop.impl.portal.desktop.lumatest";
constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";

using lumatap::test::read_file;

// Asks a program to end and waits for it; one that does not is killed.
void end(lumatap::test::Process& p) {
  p.terminate();
  (void)p.ends(lumatap::test::kDefaultWait);
  p = {};
}

GDBusConnection* conn(void* p) { return static_cast<GDBusConnection*>(p); }

std::string bin_dir() {
  const char* b = std::getenv("LUMATAP_BINARY_DIR");
  return std::string(b ? b : ".") + "/bin";
}

}  // namespace

PortalBus::PortalBus(const std::string& dir, Portal portal, std::vector<std::string> backend_args)
    : dir_(dir) {
  fs::create_directories(dir_ + "/portals");
  std::string socket = dir_ + "/bus";
  // The portal is the only service the bus starts on demand, as a desktop's
  // bus does; nothing else is there but what we start.
  std::string services = portal != Portal::None ? "<servicedir>" + dir_ + "/services</servicedir>" : "";
  fs::create_directories(dir_ + "/services");
  std::string exec = std::string(kFrontend) + " --verbose";
  // A portal that comes seconds late, as on a busy desktop: the delay is
  // what the service is tested against.
  if (portal == Portal::Slow)
    exec = "/bin/sh -c \"sleep " + std::to_string(kSlowStart.count()) + "; exec " + exec + "\"";
  std::ofstream(dir_ + "/services/portal.service")
      << "[D-BUS Service]\nName=" << kPortalName << "\nExec=" << exec << "\n";
  std::ofstream(dir_ + "/bus.conf")
      << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig><type>session</type><listen>unix:path="
      << socket << "</listen>" << services
      << "<auth>EXTERNAL</auth><policy context=\"default\">"
         "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
         "<allow own=\"*\"/></policy></busconfig>\n";
  std::ofstream(dir_ + "/portals/lumatest.portal")
      << "[portal]\nDBusName=" << kBackendName
      << "\nInterfaces=org.freedesktop.impl.portal.GlobalShortcuts\n"
         "UseIn=lumatest\n";
  daemon_ =
      spawn({"dbus-daemon", "--nofork", "--nopidfile", "--config-file=" + dir_ + "/bus.conf"}, "bus.log");
  std::string address = "unix:path=" + socket;
  ::testing::AssertionResult up = lumatap::test::wait_until("the private bus at " + socket, [&] {
    if (!fs::exists(socket)) return false;
    GError* e = nullptr;
    bus_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &e);
    if (e) g_clear_error(&e);
    return bus_ != nullptr;
  });
  if (!up) {
    error_ = std::string(up.message()) + ": " + logs();
    return;
  }
  address_ = address;
  notices_ = spawn({bin_dir() + "/notification_server"}, "notices.log");
  std::vector<std::string> argv = {bin_dir() + "/portal_backend"};
  argv.insert(argv.end(), backend_args.begin(), backend_args.end());
  backend_ = spawn(argv, "backend.log");
  if (!wait_name("org.freedesktop.Notifications", true, 10s) || !wait_name(kBackendName, true, 10s)) {
    error_ = "the test desktop did not start: " + logs();
    address_.clear();
    return;
  }
  if (portal == Portal::None) return;
  if (::access(kFrontend, X_OK) != 0) {
    error_ = std::string(kFrontend) + " is not installed (Debian package xdg-desktop-portal)";
    address_.clear();
    return;
  }
  if (portal == Portal::Running && !start_portal()) {
    error_ = "the portal did not start: " + logs();
    address_.clear();
  }
}

PortalBus::~PortalBus() {
  end(portal_);
  end(backend_);
  end(notices_);
  if (bus_) {
    g_dbus_connection_close_sync(conn(bus_), nullptr, nullptr);
    g_object_unref(conn(bus_));
  }
  end(daemon_);
}

lumatap::test::Process PortalBus::spawn(const std::vector<std::string>& argv, const std::string& log) {
  return lumatap::test::start(
      argv, {.env = {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir_ + "/bus",
                     "XDG_DESKTOP_PORTAL_DIR=" + dir_ + "/portals", "XDG_CURRENT_DESKTOP=lumatest"},
             .log = dir_ + "/" + log});
}

bool PortalBus::wait_name(const char* name, bool owned, std::chrono::milliseconds within) {
  return lumatap::test::wait_until(std::string(name) + (owned ? " on the bus" : " gone from the bus"), within, [&] {
    GVariant* r = g_dbus_connection_call_sync(
        conn(bus_), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    gboolean has = FALSE;
    if (r) {
      g_variant_get(r, "(b)", &has);
      g_variant_unref(r);
    }
    return bool(has) == owned;
  });
}

bool PortalBus::portal_on_bus() { return wait_name(kPortalName, true, 0ms); }

bool PortalBus::stop_portal() {
  end(portal_);
  return wait_name(kPortalName, false, 10s);
}

bool PortalBus::start_portal() {
  // -r: the name is ours even where a portal is already on the bus.
  portal_ = spawn({kFrontend, "--verbose", "--replace"}, "portal.log");
  return wait_name(kPortalName, true, 20s);
}

int PortalBus::activate(const std::string& shortcut) {
  GVariant* r = g_dbus_connection_call_sync(conn(bus_), kBackendName, "/org/lumatap/test",
                                            "org.lumatap.test.PortalControl", "Activate",
                                            g_variant_new("(s)", shortcut.c_str()), G_VARIANT_TYPE("(u)"),
                                            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (!r) return -1;
  guint32 n = 0;
  g_variant_get(r, "(u)", &n);
  g_variant_unref(r);
  return static_cast<int>(n);
}

bool PortalBus::end_sessions() {
  GVariant* r = g_dbus_connection_call_sync(conn(bus_), kBackendName, "/org/lumatap/test",
                                            "org.lumatap.test.PortalControl", "EndSessions", nullptr, nullptr,
                                            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (!r) return false;
  g_variant_unref(r);
  return true;
}

std::vector<PortalBus::Bound> PortalBus::bound() {
  std::vector<Bound> out;
  GVariant* r = g_dbus_connection_call_sync(
      conn(bus_), kBackendName, "/org/lumatap/test", "org.lumatap.test.PortalControl", "Bound", nullptr,
      G_VARIANT_TYPE("(a(ssss))"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (!r) return out;
  GVariantIter* it = nullptr;
  g_variant_get(r, "(a(ssss))", &it);
  const char *session, *id, *description, *trigger;
  while (g_variant_iter_next(it, "(&s&s&s&s)", &session, &id, &description, &trigger))
    out.push_back({session, id, description, trigger});
  g_variant_iter_free(it);
  g_variant_unref(r);
  return out;
}

bool PortalBus::wait_bound(const std::string& shortcut, std::chrono::milliseconds within,
                           const std::string& after) {
  return lumatap::test::wait_until("shortcut " + shortcut + " bound", within, [&] {
    for (const Bound& b : bound())
      if (b.id == shortcut && b.session != after) return true;
    return false;
  });
}

std::vector<std::string> PortalBus::notices() {
  // The notification server writes "NOTICE app|summary|body", one a line.
  std::vector<std::string> out;
  std::istringstream lines(read_file(dir_ + "/notices.log"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("NOTICE ", 0) != 0) continue;
    size_t app = line.find('|'), summary = line.find('|', app + 1);
    if (app == std::string::npos || summary == std::string::npos) continue;
    out.push_back(line.substr(app + 1, summary - app - 1) + "\n" + line.substr(summary + 1));
  }
  return out;
}

bool PortalBus::wait_notice(const std::string& part, std::chrono::milliseconds within) {
  return lumatap::test::wait_until("a notice saying " + part, within, [&] {
    for (const std::string& n : notices())
      if (n.find(part) != std::string::npos) return true;
    return false;
  });
}

std::string PortalBus::logs() const {
  std::string out;
  for (const char* log : {"bus.log", "notices.log", "backend.log", "portal.log"})
    out += std::string("\n--- ") + log + "\n" + read_file(dir_ + "/" + log);
  return out;
}

}  // namespace lumatap::buttons::test
