// The registering side: a running class is a remoting server on a socket of
// the private runtime folder, found by clients through a registration file
// named after the class id that holds the socket's name and its token.
#include "com/local_server.h"

#include <glib.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "com/dispatch.h"
#include "com/local_server_internal.h"
#include "com/runtime.h"
#include "remoting/remoting.h"

namespace lumatap::com::local_server {

namespace {

using remoting::RootKind;
using remoting::RootRequest;
using remoting::Server;

struct Running {
  CLSID clsid = GUID_NULL;
  IUnknown* factory = nullptr;  // one reference
  DWORD flags = REGCLS_MULTIPLEUSE;
  std::unique_ptr<Server> server;
  std::string dir;
  std::string socket_name;
  bool withdrawn = false;  // the files are gone; the server still serves its connections
  bool creating = false;
  bool served = false;  // an object was created for a client
};

struct Table {
  std::mutex lock;
  std::map<DWORD, std::unique_ptr<Running>> running;
  // Revoked while clients still held objects; each goes when its last client does.
  std::vector<std::unique_ptr<Server>> retired;
  DWORD next_cookie = 1;
  unsigned next_socket = 1;
};

Table& table() {
  static Table* t = new Table;  // never destroyed: revocation runs in static destruction
  return *t;
}

// Removes the registration file if it still names this socket, and the socket.
void withdraw_files(const std::string& dir, REFCLSID clsid, const std::string& socket_name) {
  FileLock file_lock(dir + "/" + lock_name(clsid));
  std::string reg_path = dir + "/" + registration_name(clsid);
  if (auto text = read_small_file(reg_path)) {
    auto reg = parse_registration(*text);
    if (reg && reg->socket_name == socket_name) ::unlink(reg_path.c_str());
  }
  ::unlink((dir + "/" + socket_name).c_str());
}

bool write_registration(const std::string& dir, REFCLSID clsid, const Registration& reg) {
  FileLock file_lock(dir + "/" + lock_name(clsid));
  std::string reg_path = dir + "/" + registration_name(clsid);
  // A registration left by a dead process: its socket goes too.
  if (auto text = read_small_file(reg_path)) {
    auto old = parse_registration(*text);
    if (old && (::kill(static_cast<pid_t>(old->pid), 0) != 0 && errno == ESRCH))
      ::unlink((dir + "/" + old->socket_name).c_str());
  }
  std::string tmp = reg_path + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());  // 0600
  if (fd < 0) return false;
  std::string text = format_registration(reg);
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(tmp.c_str(), reg_path.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

void retire_when_idle() {
  // Deferred: the server that called is still on the stack.
  g_idle_add(
      [](gpointer) -> gboolean {
        Table& t = table();
        std::vector<std::unique_ptr<Server>> done;
        {
          std::lock_guard guard(t.lock);
          for (auto it = t.retired.begin(); it != t.retired.end();) {
            if ((*it)->connection_count() == 0) {
              done.push_back(std::move(*it));
              it = t.retired.erase(it);
            } else {
              ++it;
            }
          }
        }
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

HRESULT create_for_client(DWORD cookie, const RootRequest& request, IDispatch** out) {
  Table& t = table();
  IUnknown* factory = nullptr;
  bool single = false;
  {
    std::lock_guard guard(t.lock);
    auto it = t.running.find(cookie);
    if (it == t.running.end()) return CO_E_SERVER_STOPPING;
    Running& r = *it->second;
    if (r.withdrawn || r.creating) return CO_E_SERVER_STOPPING;
    if (request.kind != RootKind::Create || !IsEqualGUID(request.clsid, r.clsid)) return REGDB_E_CLASSNOTREG;
    single = r.flags == REGCLS_SINGLEUSE;
    r.creating = single;
    factory = r.factory;
    factory->AddRef();
  }
  IClassFactory* cf = nullptr;
  HRESULT hr = factory->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&cf));
  factory->Release();
  if (SUCCEEDED(hr) && cf) {
    hr = cf->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(out));
    cf->Release();
  } else if (SUCCEEDED(hr)) {
    hr = E_NOINTERFACE;
  }
  std::string dir, socket_name;
  CLSID clsid = request.clsid;
  {
    std::lock_guard guard(t.lock);
    auto it = t.running.find(cookie);
    if (it != t.running.end() && SUCCEEDED(hr)) it->second->served = true;
    if (it != t.running.end() && single) {
      Running& r = *it->second;
      r.creating = false;
      if (SUCCEEDED(hr)) {
        r.withdrawn = true;
        dir = r.dir;
        socket_name = r.socket_name;
      }
    }
  }
  if (!socket_name.empty()) withdraw_files(dir, clsid, socket_name);
  return hr;
}

// A program started for a client whose client dies before it is served
// would wait for it for ever, unseen. As the runtime's rundown would, the
// object that client asked for is made and released at once, so the program
// ends the way it ends when a client lets go.
void watch_starting_client(DWORD cookie) {
  static bool watching = false;
  const char* env = ::getenv(kStartedForEnv);
  if (watching || !env) return;
  char* end = nullptr;
  long pid = std::strtol(env, &end, 10);
  if (!end || *end || pid <= 0 || pid > INT_MAX) return;
  watching = true;
  struct Watch {
    DWORD cookie;
    pid_t client;
  };
  GSource* source = g_timeout_source_new(200);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        auto* w = static_cast<Watch*>(data);
        RootRequest request;
        request.kind = RootKind::Create;
        {
          Table& t = table();
          std::lock_guard guard(t.lock);
          auto it = t.running.find(w->cookie);
          if (it == t.running.end() || it->second->served) return G_SOURCE_REMOVE;
          if (::kill(w->client, 0) == 0 || errno != ESRCH) return G_SOURCE_CONTINUE;
          request.clsid = it->second->clsid;
        }
        IDispatch* object = nullptr;
        if (SUCCEEDED(create_for_client(w->cookie, request, &object)) && object) object->Release();
        return G_SOURCE_REMOVE;
      },
      new Watch{cookie, static_cast<pid_t>(pid)}, [](gpointer data) { delete static_cast<Watch*>(data); });
  g_source_attach(source, g_main_context_get_thread_default());
  g_source_unref(source);
}

}  // namespace
}  // namespace lumatap::com::local_server

using namespace lumatap::com::local_server;

HRESULT CoRegisterClassObject(REFCLSID clsid, LPUNKNOWN unknown, DWORD cls_context, DWORD flags,
                              LPDWORD cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!unknown) return E_INVALIDARG;
  if (!(cls_context & CLSCTX_LOCAL_SERVER)) return E_INVALIDARG;
  if (flags != REGCLS_SINGLEUSE && flags != REGCLS_MULTIPLEUSE) return E_INVALIDARG;
  if (!lumatap::com::thread_initialized()) return CO_E_NOTINITIALIZED;
  lumatap::com::install_local_server_activation();
  std::string dir = lumatap::com::remoting::private_runtime_dir();
  if (dir.empty()) return E_ACCESSDENIED;

  Table& t = table();
  auto running = std::make_unique<Running>();
  DWORD id;
  {
    std::lock_guard guard(t.lock);
    id = t.next_cookie++;
    running->socket_name = "class-" + lumatap::com::guid_to_string(clsid) + "." + std::to_string(::getpid()) +
                           "-" + std::to_string(t.next_socket++) + ".sock";
  }
  running->clsid = clsid;
  running->flags = flags;
  running->dir = dir;
  std::string token = lumatap::com::remoting::random_token();
  running->server = lumatap::com::remoting::Server::listen(
      dir + "/" + running->socket_name, token,
      [id](const RootRequest& request, std::shared_ptr<lumatap::com::remoting::EventChannel>,
           IDispatch** out) { return create_for_client(id, request, out); });
  if (!running->server) return E_FAIL;
  Registration reg{running->socket_name, token, static_cast<long>(::getpid())};
  if (!write_registration(dir, clsid, reg)) return E_ACCESSDENIED;  // the server goes with `running`
  unknown->AddRef();
  running->factory = unknown;
  {
    std::lock_guard guard(t.lock);
    t.running.emplace(id, std::move(running));
  }
  *cookie = id;
  watch_starting_client(id);
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  Table& t = table();
  std::unique_ptr<Running> r;
  {
    std::lock_guard guard(t.lock);
    auto it = t.running.find(cookie);
    if (it == t.running.end()) return CO_E_OBJNOTREG;
    r = std::move(it->second);
    t.running.erase(it);
  }
  if (!r->withdrawn) withdraw_files(r->dir, r->clsid, r->socket_name);
  if (r->server && r->server->connection_count() > 0) {
    // Clients keep what they were given; the server ends with the last of them.
    r->server->set_disconnect_handler(retire_when_idle);
    std::lock_guard guard(t.lock);
    t.retired.push_back(std::move(r->server));
  }
  r->server.reset();
  if (r->factory) r->factory->Release();
  return S_OK;
}
