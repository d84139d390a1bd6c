// The calling end: proxies whose GetIDsOfNames and Invoke travel to the
// server and wait for the answer.
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "com/ref_counted.h"
#include "remoting/remoting.h"
#include "remoting_socket.h"

namespace lumatap::com::remoting {

namespace {

constexpr int kWriteTimeoutMs = 30000;
// Most answers come within this; waiting for them awake saves two wake-ups a call.
constexpr int kSpinUs = 200;

class Proxy final : public RefCounted<IDispatch, IID_IDispatch> {
 public:
  Proxy(std::shared_ptr<Client> client, std::uint64_t id) : client_(std::move(client)), id_(id) {}

  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    Message m;
    m.kind = Kind::GetIds;
    m.object = id_;
    for (UINT i = 0; i < count; ++i) {
      std::u16string n;
      for (const OLECHAR* p = names[i]; p && *p && n.size() < kMaxString; ++p) n.push_back(*p);
      m.names.push_back(std::move(n));
    }
    Message reply;
    HRESULT hr = client_->call(m, reply);
    if (FAILED(hr)) return hr;
    for (UINT i = 0; i < count; ++i) ids[i] = i < reply.ids.size() ? reply.ids[i] : DISPID_UNKNOWN;
    return reply.hr;
  }
  HRESULT Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                 UINT* arg_err) override {
    Message m;
    m.kind = Kind::Invoke;
    m.object = id_;
    m.dispid = dispid;
    m.flags = flags;
    if (params) {
      if (params->cArgs && !params->rgvarg) return E_INVALIDARG;
      if (params->cNamedArgs > params->cArgs || (params->cNamedArgs && !params->rgdispidNamedArgs))
        return E_INVALIDARG;
      for (UINT i = 0; i < params->cArgs; ++i) {
        WireValue w;
        // Only the server's own objects can travel back to it.
        HRESULT hr = to_wire(params->rgvarg[i], w, [this](IDispatch* d) { return client_->id_of(d); });
        if (FAILED(hr)) {
          if (arg_err) *arg_err = i;
          return hr;
        }
        m.args.push_back(std::move(w));
      }
      m.named_args.assign(params->rgdispidNamedArgs, params->rgdispidNamedArgs + params->cNamedArgs);
    }
    Message reply;
    HRESULT hr = client_->call(m, reply);
    if (FAILED(hr)) return hr;
    if (arg_err) *arg_err = reply.arg_err;
    if (reply.hr == DISP_E_EXCEPTION && excep) {
      std::memset(excep, 0, sizeof *excep);
      excep->bstrSource = alloc_bstr(reply.excep_source);
      excep->bstrDescription = alloc_bstr(reply.excep_description);
      excep->scode = reply.hr;
    }
    if (result) {
      VariantInit(result);
      if (SUCCEEDED(reply.hr))
        from_wire(reply.result, *result, [this](std::uint64_t id) { return client_->proxy_for(id); });
    }
    return reply.hr;
  }

 private:
  // The last reference is gone: the server may drop its object.
  ~Proxy() {
    client_->forget_proxy(id_);
    client_->send_release(id_);
  }
  std::shared_ptr<Client> client_;
  std::uint64_t id_;
};

long now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

Client::Client(int fd) : fd_(fd) {}

Client::~Client() {
  if (fd_ >= 0) close(fd_);
}

std::shared_ptr<Client> Client::connect(const std::string& path, const std::string& token, int timeout_ms,
                                        HRESULT* hr) {
  long deadline = now_ms() + timeout_ms;
  int fd = -1;
  // The server may be starting; keep trying until the deadline.
  for (;;) {
    fd = detail::connect_unix(path);
    if (fd >= 0 || now_ms() >= deadline) break;
    usleep(20000);
  }
  if (fd < 0) {
    if (hr) *hr = CO_E_APPNOTFOUND;
    return nullptr;
  }
  std::shared_ptr<Client> c(new Client(fd));
  Message hello;
  hello.kind = Kind::Hello;
  hello.token = token;
  Message reply;
  HRESULT result = c->call(hello, reply);
  if (SUCCEEDED(result)) result = reply.hr;
  if (hr) *hr = result;
  return SUCCEEDED(result) ? c : nullptr;
}

bool Client::write_message(const Message& m) {
  std::vector<std::uint8_t> frame;
  append_frame(frame, m);
  if (!detail::write_all(fd_, frame.data(), frame.size(), kWriteTimeoutMs)) connected_ = false;
  return connected_;
}

Client::Frame Client::take_frame(Message& out) {
  std::size_t have = inbox_.size() - taken_;
  if (have < 4) return Frame::none;
  std::uint32_t len;
  std::memcpy(&len, inbox_.data() + taken_, 4);
  if (len > kMaxMessage) return Frame::bad;
  if (have - 4 < len) return Frame::none;
  auto m = decode(inbox_.data() + taken_ + 4, len);
  taken_ += 4 + std::size_t{len};
  if (taken_ == inbox_.size()) {
    inbox_.clear();
    taken_ = 0;
  }
  if (!m) return Frame::bad;
  out = std::move(*m);
  return Frame::message;
}

bool Client::receive(bool wait) {
  if (taken_ > 0) {
    inbox_.erase(inbox_.begin(), inbox_.begin() + static_cast<std::ptrdiff_t>(taken_));
    taken_ = 0;
  }
  std::uint8_t buf[65536];
  for (;;) {
    long n = detail::read_some(fd_, buf, sizeof buf);
    if (n > 0) {
      inbox_.insert(inbox_.end(), buf, buf + n);
      return true;
    }
    if (n < 0) return connected_ = false;
    if (!wait) return true;
    if (!detail::wait_readable(fd_, detail::spin_budget_us(kSpinUs))) return connected_ = false;
  }
}

// Events that came with or after a reply are queued now, so that the caller's
// has_pending_events sees them although the socket has nothing left to read.
void Client::queue_arrived_events() {
  for (;;) {
    Message in;
    Frame f = take_frame(in);
    if (f == Frame::none) return;
    if (f == Frame::bad) {
      connected_ = false;
      return;
    }
    if (in.kind == Kind::Event) pending_events_.push_back(std::move(in));
  }
}

HRESULT Client::call(const Message& request, Message& reply) {
  if (!connected_) return RPC_E_DISCONNECTED;
  Message m = request;
  m.seq = next_seq_++;
  if (!write_message(m)) return RPC_E_DISCONNECTED;
  for (;;) {
    Message in;
    Frame f = take_frame(in);
    if (f == Frame::bad) connected_ = false;
    if (f == Frame::none && !receive(true)) connected_ = false;
    if (!connected_) return RPC_E_DISCONNECTED;
    if (f != Frame::message) continue;
    if (in.kind == Kind::Event) {
      pending_events_.push_back(std::move(in));
      continue;
    }
    if (in.kind == Kind::Reply && in.seq == m.seq) {
      reply = std::move(in);
      queue_arrived_events();
      return S_OK;
    }
  }
}

void Client::send_release(std::uint64_t object) {
  if (!connected_) return;
  Message m;
  m.kind = Kind::Release;
  m.object = object;
  write_message(m);
}

IDispatch* Client::proxy_for(std::uint64_t object) {
  if (object == 0) return nullptr;
  auto it = proxies_.find(object);
  if (it != proxies_.end()) {
    // The server counted this hand-out; one proxy per object keeps identity.
    send_release(object);
    it->second->AddRef();
    return it->second;
  }
  IDispatch* p = new Proxy(shared_from_this(), object);
  proxies_[object] = p;
  return p;
}

void Client::forget_proxy(std::uint64_t object) { proxies_.erase(object); }

std::uint64_t Client::id_of(IDispatch* proxy) const {
  for (auto& [id, p] : proxies_)
    if (p == proxy) return id;
  return 0;
}

HRESULT Client::get_root(const RootRequest& request, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  Message m;
  m.kind = Kind::GetRoot;
  m.root_kind = request.kind;
  m.name = request.name;
  m.clsid = request.clsid;
  m.params = request.params;
  Message reply;
  HRESULT hr = call(m, reply);
  if (FAILED(hr)) return hr;
  if (FAILED(reply.hr)) return reply.hr;
  *out = proxy_for(reply.object);
  return *out ? S_OK : E_FAIL;
}

void Client::set_event_handler(EventHandler handler) { on_event_ = std::move(handler); }

void Client::dispatch_pending() {
  while (connected_) {
    Message in;
    Frame f = take_frame(in);
    if (f == Frame::bad) {
      connected_ = false;
      break;
    }
    if (f == Frame::message) {
      if (in.kind == Kind::Event) pending_events_.push_back(std::move(in));
      continue;
    }
    // Only what has arrived: a frame still on its way waits for the next wake-up.
    std::size_t before = inbox_.size() - taken_;
    if (!receive(false) || inbox_.size() - taken_ == before) break;
  }
  auto events = std::move(pending_events_);
  pending_events_.clear();
  for (auto& e : events) {
    if (!on_event_) continue;
    std::vector<VARIANT> args(e.args.size());
    for (std::size_t i = 0; i < e.args.size(); ++i)
      from_wire(e.args[i], args[i], [this](std::uint64_t id) { return proxy_for(id); });
    on_event_(e.object, e.name, args);
    for (auto& a : args) VariantClear(&a);
  }
}

bool Client::has_pending_events() const { return !pending_events_.empty(); }
int Client::fd() const { return fd_; }
bool Client::connected() const { return connected_; }

}  // namespace lumatap::com::remoting
