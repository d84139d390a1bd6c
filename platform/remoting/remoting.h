// Dispatch remoting: IDispatch calls from one process to objects that live in
// another, over a private Unix socket. The server side is served from the
// GLib main context of its thread (so also from nested modal loops) and never
// waits on a client; a client call blocks until its answer arrives.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "com/dispatch.h"
#include "remoting/remoting_wire.h"

namespace lumatap::com::remoting {

// A folder for sockets that only this user can have made and can enter:
// $XDG_RUNTIME_DIR/lumatap, else $TMPDIR (or /tmp)/lumatap-<uid>, else, when
// another user holds that name, ~/.cache/lumatap-runtime-<host>. A folder is
// used only when it is a real folder of ours with mode 0700 in a parent where
// nobody else can rename it. Empty when none can be had.
std::string private_runtime_dir();
// A new folder of mode 0700 in $TMPDIR (or /tmp) under a name nobody can
// guess, for sockets whose path is handed to their clients; "" when none can
// be made. The caller removes it.
std::string fresh_private_dir();
// 32 random hexadecimal characters.
std::string random_token();

struct RootRequest {
  RootKind kind = RootKind::Named;
  std::u16string name;  // Named
  GUID clsid = GUID_NULL;  // Create
  std::vector<std::pair<std::u16string, std::u16string>> params;  // Create
};

// Sends events of one exported object to the client that asked for it.
class EventChannel {
 public:
  virtual ~EventChannel() = default;
  // Arguments in their natural order. False once the client is gone.
  virtual bool fire(std::u16string_view name, const std::vector<VARIANT>& args) = 0;
};

class Server {
 public:
  // Answers a client's GetRoot; the object is returned with a reference for the server.
  using Resolver = std::function<HRESULT(const RootRequest&, std::shared_ptr<EventChannel>, IDispatch**)>;

  // Listens on path (replacing a stale socket there). Only peers of the same
  // user that present the token are served.
  static std::unique_ptr<Server> listen(const std::string& path, std::string token, Resolver resolver);
  ~Server();  // closes every connection and releases what they held

  const std::string& path() const;
  const std::string& token() const;
  std::size_t connection_count() const;
  // Called after a connection has closed and its objects were released.
  void set_disconnect_handler(std::function<void()> handler);

  struct State;

 private:
  explicit Server(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

class Client : public std::enable_shared_from_this<Client> {
 public:
  // Connects within timeout_ms (the server may still be starting up).
  static std::shared_ptr<Client> connect(const std::string& path, const std::string& token, int timeout_ms,
                                         HRESULT* hr = nullptr);
  ~Client();

  // A proxy for the server's object, with one reference for the caller.
  HRESULT get_root(const RootRequest& request, IDispatch** out);

  // Events arrive while the client waits for an answer or in dispatch_pending;
  // they are delivered only from dispatch_pending, never inside a call.
  using EventHandler = std::function<void(std::uint64_t object, std::u16string_view name, std::vector<VARIANT>& args)>;
  void set_event_handler(EventHandler handler);
  // Reads what has arrived without blocking and delivers queued events.
  void dispatch_pending();
  bool has_pending_events() const;
  int fd() const;
  bool connected() const;
  // The object id behind one of this client's proxies, or 0.
  std::uint64_t id_of(IDispatch* proxy) const;

  // Used by the proxies.
  HRESULT call(const Message& request, Message& reply);
  void send_release(std::uint64_t object);
  IDispatch* proxy_for(std::uint64_t object);  // new reference
  void forget_proxy(std::uint64_t object);

 private:
  Client(int fd);
  enum class Frame { none, message, bad };
  Frame take_frame(Message& out);  // the next whole frame of the inbox
  bool receive(bool wait);         // appends what has arrived; false once disconnected
  void queue_arrived_events();
  bool write_message(const Message& m);

  int fd_;
  bool connected_ = true;
  std::vector<std::uint8_t> inbox_;  // bytes received, not yet taken
  std::size_t taken_ = 0;            // of inbox_'s bytes
  std::uint32_t next_seq_ = 1;
  EventHandler on_event_;
  std::vector<Message> pending_events_;
  std::map<std::uint64_t, IDispatch*> proxies_;
};

// Conversions between variants and wire values. export_object gives the id of
// an interface sent out; import_object gives the interface (new reference) for a
// received id, or null.
HRESULT to_wire(const VARIANT& v, WireValue& out, const std::function<std::uint64_t(IDispatch*)>& export_object);
void from_wire(const WireValue& w, VARIANT& out, const std::function<IDispatch*(std::uint64_t)>& import_object);

}  // namespace lumatap::com::remoting
