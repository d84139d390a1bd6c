// The serving end: accepts connections, checks who is calling, and runs each
// request against the exported objects on the thread that owns the GLib
// default main context.
#include <glib-unix.h>
#include <glib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "remoting/remoting.h"
#include "remoting_socket.h"

namespace lumatap::com::remoting {

namespace {
constexpr int kWriteTimeoutMs = 5000;
constexpr int kPriority = G_PRIORITY_HIGH;
constexpr int kServeSpinUs = 300;
constexpr gint64 kServeSliceUs = 8000;

struct Export {
  IDispatch* object;
  std::uint32_t count;  // how often the client has been handed this id
};
}  // namespace

struct Connection;

struct Server::State : std::enable_shared_from_this<Server::State> {
  std::string path;
  std::string token;
  Resolver resolver;
  std::function<void()> on_disconnect;
  int listen_fd = -1;
  guint listen_source = 0;
  std::vector<std::shared_ptr<Connection>> connections;

  void accept_one();
  void drop(const std::shared_ptr<Connection>& c);
};

struct Connection : std::enable_shared_from_this<Connection> {
  std::weak_ptr<Server::State> server;
  int fd = -1;
  guint source = 0;
  bool greeted = false;
  bool open = true;
  std::vector<std::uint8_t> inbox;
  std::uint64_t next_id = 1;
  std::map<std::uint64_t, Export> exports;
  std::map<IUnknown*, std::uint64_t> ids_by_identity;

  void watch();
  void unwatch() {
    if (source) g_source_remove(source);
    source = 0;
  }
  bool send(const Message& m) {
    if (!open) return false;
    std::vector<std::uint8_t> frame;
    append_frame(frame, m);
    if (!detail::write_all(fd, frame.data(), frame.size(), kWriteTimeoutMs)) {
      open = false;
      return false;
    }
    return true;
  }
  std::uint64_t export_object(IDispatch* d) {
    IUnknown* identity = nullptr;
    d->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    auto it = identity ? ids_by_identity.find(identity) : ids_by_identity.end();
    std::uint64_t id;
    if (it != ids_by_identity.end()) {
      id = it->second;
      exports[id].count++;
    } else {
      id = next_id++;
      d->AddRef();
      exports[id] = {d, 1};
      if (identity) ids_by_identity[identity] = id;
    }
    if (identity) identity->Release();
    return id;
  }
  IDispatch* find(std::uint64_t id) {
    auto it = exports.find(id);
    return it == exports.end() ? nullptr : it->second.object;
  }
  void release(std::uint64_t id) {
    auto it = exports.find(id);
    if (it == exports.end() || --it->second.count > 0) return;
    IDispatch* d = it->second.object;
    exports.erase(it);
    for (auto i = ids_by_identity.begin(); i != ids_by_identity.end(); ++i)
      if (i->second == id) {
        ids_by_identity.erase(i);
        break;
      }
    d->Release();
  }
  void release_all() {
    // Releasing may run code that reaches back here; take the table first.
    auto table = std::move(exports);
    exports.clear();
    ids_by_identity.clear();
    for (auto& [id, e] : table) e.object->Release();
  }
  void close_now() {
    unwatch();
    if (fd >= 0) close(fd);
    fd = -1;
    open = false;
  }

  bool on_readable();  // false when the connection is done
  void handle(const Message& m);
  void handle_get_root(const Message& m, Message& reply);
  void handle_invoke(const Message& m, Message& reply);
};

namespace {

class Channel : public EventChannel {
 public:
  explicit Channel(std::weak_ptr<Connection> c) : connection_(std::move(c)) {}
  void set_object(std::uint64_t id) { object_ = id; }
  bool fire(std::u16string_view name, const std::vector<VARIANT>& args) override {
    auto c = connection_.lock();
    if (!c || !c->open || object_ == 0) return false;
    Message m;
    m.kind = Kind::Event;
    m.object = object_;
    m.name = std::u16string(name);
    for (auto& a : args) {
      WireValue w;
      if (FAILED(to_wire(a, w, [&](IDispatch* d) { return c->export_object(d); }))) w = WireValue{};
      m.args.push_back(std::move(w));
    }
    return c->send(m);
  }

 private:
  std::weak_ptr<Connection> connection_;
  std::uint64_t object_ = 0;
};

}  // namespace

void Connection::watch() {
  std::weak_ptr<Connection> weak = shared_from_this();
  auto* holder = new std::weak_ptr<Connection>(weak);
  // One watch for the connection's life. GLib does not dispatch a source again
  // while its callback runs, so a nested main loop inside a call never reads
  // this connection. Above the default priority: the peer is blocked until the
  // answer comes.
  source = g_unix_fd_add_full(
      kPriority, fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
      [](gint, GIOCondition, gpointer data) -> gboolean {
        auto c = static_cast<std::weak_ptr<Connection>*>(data)->lock();
        if (!c || !c->on_readable()) return G_SOURCE_REMOVE;
        return G_SOURCE_CONTINUE;
      },
      holder, [](gpointer data) { delete static_cast<std::weak_ptr<Connection>*>(data); });
}

bool Connection::on_readable() {
  auto self = shared_from_this();
  const int spin = detail::spin_budget_us(kServeSpinUs);
  gint64 started = g_get_monotonic_time();
  std::uint8_t buf[65536];
  for (;;) {
    ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EINTR))) open = false;
    if (n > 0) inbox.insert(inbox.end(), buf, buf + n);

    // Whole frames only.
    std::size_t taken = 0;
    while (open && inbox.size() - taken >= 4) {
      std::uint32_t len;
      std::memcpy(&len, inbox.data() + taken, 4);
      if (len > kMaxMessage) {
        open = false;
        break;
      }
      if (inbox.size() - taken - 4 < len) break;
      auto msg = decode(inbox.data() + taken + 4, len);
      taken += 4 + std::size_t{len};
      if (!msg) {
        open = false;
        break;
      }
      handle(*msg);
    }
    if (!open || fd < 0) break;
    inbox.erase(inbox.begin(), inbox.begin() + static_cast<std::ptrdiff_t>(taken));
    // A page script often calls again right after its answer; its next request
    // is served at once instead of after a wake-up, within a time slice that
    // leaves the rest of the main loop its turn.
    if (taken == 0 || spin == 0 || g_get_monotonic_time() - started > kServeSliceUs ||
        !detail::readable_within(fd, spin))
      break;
  }
  auto srv = server.lock();
  if (open && srv && fd >= 0) return true;
  source = 0;  // the callback's false removes the watch
  if (srv) {
    srv->drop(self);
  } else {
    release_all();
    close_now();
  }
  return false;
}

void Connection::handle(const Message& m) {
  Message reply;
  reply.kind = Kind::Reply;
  reply.seq = m.seq;
  reply.reply_to = m.kind;
  if (!greeted) {
    auto srv = server.lock();
    if (m.kind != Kind::Hello || !srv || !detail::constant_time_equal(m.token, srv->token)) {
      open = false;
      return;
    }
    greeted = true;
    send(reply);
    return;
  }
  switch (m.kind) {
    case Kind::GetRoot: handle_get_root(m, reply); break;
    case Kind::GetIds: {
      IDispatch* d = find(m.object);
      if (!d) {
        reply.hr = RPC_E_DISCONNECTED;
        break;
      }
      std::vector<std::u16string> names = m.names;
      std::vector<LPOLESTR> ptrs;
      for (auto& n : names) ptrs.push_back(n.data());
      reply.ids.assign(names.size(), DISPID_UNKNOWN);
      d->AddRef();
      reply.hr = d->GetIDsOfNames(IID_NULL, ptrs.data(), static_cast<UINT>(ptrs.size()), LOCALE_USER_DEFAULT,
                                  reply.ids.data());
      d->Release();
      break;
    }
    case Kind::Invoke: handle_invoke(m, reply); break;
    case Kind::Release: release(m.object); return;
    default: open = false; return;
  }
  send(reply);
}

void Connection::handle_get_root(const Message& m, Message& reply) {
  auto srv = server.lock();
  if (!srv || !srv->resolver) {
    reply.hr = E_FAIL;
    return;
  }
  RootRequest request{m.root_kind, m.name, m.clsid, m.params};
  auto channel = std::make_shared<Channel>(weak_from_this());
  IDispatch* object = nullptr;
  auto resolver = srv->resolver;  // the server may go away during the call
  reply.hr = resolver(request, channel, &object);
  if (SUCCEEDED(reply.hr) && object) {
    reply.object = export_object(object);
    channel->set_object(reply.object);
  } else if (SUCCEEDED(reply.hr)) {
    reply.hr = E_NOINTERFACE;
  }
  if (object) object->Release();
}

void Connection::handle_invoke(const Message& m, Message& reply) {
  IDispatch* d = find(m.object);
  if (!d) {
    reply.hr = RPC_E_DISCONNECTED;
    return;
  }
  std::vector<VARIANT> args(m.args.size());
  for (std::size_t i = 0; i < m.args.size(); ++i)
    from_wire(m.args[i], args[i], [&](std::uint64_t id) -> IDispatch* {
      IDispatch* o = find(id);
      if (o) o->AddRef();
      return o;
    });
  std::vector<DISPID> named = m.named_args;
  DISPPARAMS params{args.empty() ? nullptr : args.data(), named.empty() ? nullptr : named.data(),
                    static_cast<UINT>(args.size()), static_cast<UINT>(named.size())};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO excep{};
  UINT arg_err = 0;
  d->AddRef();
  reply.hr = d->Invoke(m.dispid, IID_NULL, LOCALE_USER_DEFAULT, m.flags, &params, &result, &excep, &arg_err);
  d->Release();
  reply.arg_err = arg_err;
  if (reply.hr == DISP_E_EXCEPTION) {
    reply.excep_source = std::u16string(bstr_view(excep.bstrSource));
    reply.excep_description = std::u16string(bstr_view(excep.bstrDescription));
  }
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrHelpFile);
  if (SUCCEEDED(reply.hr) &&
      FAILED(to_wire(result, reply.result, [&](IDispatch* o) { return export_object(o); })))
    reply.result = WireValue{};
  VariantClear(&result);
  for (auto& a : args) VariantClear(&a);
}

void Server::State::accept_one() {
  int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  if (!detail::peer_is_same_user(fd)) {
    close(fd);
    return;
  }
  auto c = std::make_shared<Connection>();
  c->server = weak_from_this();
  c->fd = fd;
  connections.push_back(c);
  c->watch();
}

void Server::State::drop(const std::shared_ptr<Connection>& c) {
  std::erase(connections, c);
  c->close_now();
  c->release_all();
  if (on_disconnect) {
    auto handler = on_disconnect;
    handler();
  }
}

Server::Server(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<Server> Server::listen(const std::string& path, std::string token, Resolver resolver) {
  int fd = detail::listen_unix(path);
  if (fd < 0) return nullptr;
  detail::set_nonblocking(fd, true);
  auto state = std::make_shared<State>();
  state->path = path;
  state->token = std::move(token);
  state->resolver = std::move(resolver);
  state->listen_fd = fd;
  auto* holder = new std::weak_ptr<State>(state);
  state->listen_source = g_unix_fd_add_full(
      G_PRIORITY_DEFAULT, fd, G_IO_IN,
      [](gint, GIOCondition, gpointer data) -> gboolean {
        if (auto s = static_cast<std::weak_ptr<State>*>(data)->lock()) s->accept_one();
        return G_SOURCE_CONTINUE;
      },
      holder, [](gpointer data) { delete static_cast<std::weak_ptr<State>*>(data); });
  return std::unique_ptr<Server>(new Server(std::move(state)));
}

Server::~Server() {
  if (state_->listen_source) g_source_remove(state_->listen_source);
  close(state_->listen_fd);
  unlink(state_->path.c_str());
  auto connections = std::move(state_->connections);
  state_->on_disconnect = nullptr;
  for (auto& c : connections) {
    c->close_now();
    c->release_all();
  }
}

const std::string& Server::path() const { return state_->path; }
const std::string& Server::token() const { return state_->token; }
std::size_t Server::connection_count() const { return state_->connections.size(); }
void Server::set_disconnect_handler(std::function<void()> handler) { state_->on_disconnect = std::move(handler); }

}  // namespace lumatap::com::remoting
