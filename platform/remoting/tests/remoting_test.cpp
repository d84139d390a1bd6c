#include <glib.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "com/ref_counted.h"
#include "remoting/remoting.h"
#include "remoting/remoting_socket.h"
#include "wait.h"

using namespace lumatap::com;
using namespace lumatap::com::remoting;

namespace {

RootRequest named(const char16_t* name) {
  RootRequest r;
  r.name = name;
  return r;
}

// A small automation object: Echo(text), Add(a, b), Fail(), Child(), Value.
class TestObject final : public RefCounted<IDispatch, IID_IDispatch> {
 public:
  static inline std::atomic<int> live{0};
  TestObject() { ++live; }
  ~TestObject() { --live; }
  HRESULT GetTypeInfoCount(UINT* c) override {
    *c = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    static const std::u16string table[] = {u"Echo", u"Add", u"Fail", u"Child", u"Value"};
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
      ids[i] = DISPID_UNKNOWN;
      for (int k = 0; k < 5; ++k)
        if (table[k] == names[i]) ids[i] = k + 1;
      if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result, EXCEPINFO* ex,
                 UINT*) override {
    switch (id) {
      case 1:
        if (p->cArgs != 1 || p->rgvarg[0].vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
        result->vt = VT_BSTR;
        result->bstrVal = alloc_bstr(bstr_view(p->rgvarg[0].bstrVal));
        return S_OK;
      case 2:  // arguments arrive last first
        if (p->cArgs != 2) return DISP_E_BADPARAMCOUNT;
        result->vt = VT_I4;
        result->lVal = p->rgvarg[1].lVal * 10 + p->rgvarg[0].lVal;
        return S_OK;
      case 3:
        ex->bstrDescription = alloc_bstr(u"it broke");
        return DISP_E_EXCEPTION;
      case 4:
        if (!child_) child_ = new TestObject;
        result->vt = VT_DISPATCH;
        result->pdispVal = child_;
        child_->AddRef();
        return S_OK;
      case 5:
        if (flags & DISPATCH_PROPERTYPUT) {
          value_ = p->rgvarg[0].lVal;
          return S_OK;
        }
        result->vt = VT_I4;
        result->lVal = value_;
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }
  TestObject* child_ = nullptr;

 private:
  LONG value_ = 0;
};

// Runs the server's main loop on this thread while body runs on another.
void serve_while(const std::function<void()>& body) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    body();
    done = true;
    g_main_context_wakeup(nullptr);
  });
  while (!done) g_main_context_iteration(nullptr, TRUE);
  t.join();
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

class RemotingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = private_runtime_dir() + "/test-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    token_ = random_token();
    root_ = new TestObject;
    server_ = Server::listen(path_, token_, [this](const RootRequest& r, std::shared_ptr<EventChannel> ch,
                                                   IDispatch** out) {
      channel_ = ch;
      if (r.kind != RootKind::Named || r.name != u"root") return E_INVALIDARG;
      root_->AddRef();
      *out = root_;
      return S_OK;
    });
    ASSERT_TRUE(server_);
  }
  void TearDown() override {
    server_.reset();
    if (root_->child_) root_->child_->Release();
    root_->Release();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(TestObject::live, 0);
  }
  HRESULT call(IDispatch* d, const char16_t* name, std::vector<VARIANT> args, VARIANT* result,
               WORD flags = DISPATCH_METHOD, EXCEPINFO* ex = nullptr) {
    LPOLESTR n = const_cast<LPOLESTR>(name);
    DISPID id;
    HRESULT hr = d->GetIDsOfNames(IID_NULL, &n, 1, 0, &id);
    if (FAILED(hr)) return hr;
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS p{args.data(), flags == DISPATCH_PROPERTYPUT ? &put : nullptr, static_cast<UINT>(args.size()),
                 flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    hr = d->Invoke(id, IID_NULL, 0, flags, &p, result, ex, nullptr);
    for (auto& a : args) VariantClear(&a);
    return hr;
  }
  static VARIANT str(const char16_t* s) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(s);
    return v;
  }
  static VARIANT i4(LONG n) {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = n;
    return v;
  }


 public:
  std::string path_, token_;
  TestObject* root_ = nullptr;
  std::unique_ptr<Server> server_;
  std::shared_ptr<EventChannel> channel_;
};

TEST_F(RemotingTest, CallsReachTheObjectWithTheirArgumentsAndResults) {
  serve_while([&] {
    auto client = Client::connect(path_, token_, 2000);
    ASSERT_TRUE(client);
    IDispatch* root = nullptr;
    ASSERT_EQ(client->get_root(named(u"root"), &root), S_OK);

    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(call(root, u"Echo", {str(u"Grüße 日本")}, &r), S_OK);
    ASSERT_EQ(r.vt, VT_BSTR);
    EXPECT_EQ(bstr_view(r.bstrVal), u"Grüße 日本");
    VariantClear(&r);

    // rgvarg order survives the trip: Add(4, 2) = 42.
    ASSERT_EQ(call(root, u"Add", {i4(2), i4(4)}, &r), S_OK);
    EXPECT_EQ(r.lVal, 42);

    ASSERT_EQ(call(root, u"Value", {i4(7)}, nullptr, DISPATCH_PROPERTYPUT), S_OK);
    ASSERT_EQ(call(root, u"Value", {}, &r, DISPATCH_PROPERTYGET), S_OK);
    EXPECT_EQ(r.lVal, 7);

    EXPECT_EQ(call(root, u"Nope", {}, &r), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(call(root, u"Echo", {i4(1)}, &r), DISP_E_TYPEMISMATCH);

    EXCEPINFO ex{};
    EXPECT_EQ(call(root, u"Fail", {}, &r, DISPATCH_METHOD, &ex), DISP_E_EXCEPTION);
    EXPECT_EQ(bstr_view(ex.bstrDescription), u"it broke");
    SysFreeString(ex.bstrDescription);
    SysFreeString(ex.bstrSource);
    root->Release();
  });
}

TEST_F(RemotingTest, ReturnedObjectsKeepTheirIdentityUntilTheLastProxyGoes) {
  serve_while([&] {
    auto client = Client::connect(path_, token_, 2000);
    ASSERT_TRUE(client);
    IDispatch* root = nullptr;
    ASSERT_EQ(client->get_root(named(u"root"), &root), S_OK);
    VARIANT a, b, r;
    VariantInit(&a);
    VariantInit(&b);
    VariantInit(&r);
    // The second round fetches the child again after its proxy went.
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      ASSERT_EQ(call(root, u"Child", {}, &a), S_OK);
      ASSERT_EQ(call(root, u"Child", {}, &b), S_OK);
      ASSERT_EQ(a.vt, VT_DISPATCH);
      EXPECT_EQ(a.pdispVal, b.pdispVal);
      ASSERT_EQ(call(a.pdispVal, u"Echo", {str(u"child")}, &r), S_OK);
      EXPECT_EQ(bstr_view(r.bstrVal), u"child");
      VariantClear(&r);
      VariantClear(&a);
      VariantClear(&b);
      // The server reads the release before it answers this call.
      ASSERT_EQ(call(root, u"Value", {}, &r, DISPATCH_PROPERTYGET), S_OK);
      // Only the root's own reference is left on the child.
      EXPECT_EQ(root_->child_->AddRef(), 2u);
      root_->child_->Release();
    }
    root->Release();
  });
}

TEST_F(RemotingTest, AGoneClientReleasesEverythingItHeld) {
  int disconnects = 0;
  server_->set_disconnect_handler([&] { ++disconnects; });
  serve_while([&] {
    auto client = Client::connect(path_, token_, 2000);
    ASSERT_TRUE(client);
    IDispatch* root = nullptr;
    ASSERT_EQ(client->get_root(named(u"root"), &root), S_OK);
    VARIANT child;
    VariantInit(&child);
    ASSERT_EQ(call(root, u"Child", {}, &child), S_OK);
    // The client dies without releasing: only its socket closes.
    shutdown(client->fd(), SHUT_RDWR);
    VariantClear(&child);
    root->Release();
  });
  for (int i = 0; i < 100 && disconnects == 0; ++i) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(disconnects, 1);
  EXPECT_EQ(server_->connection_count(), 0u);
  // Only the test's own references remain: root 1, child held by root 1.
  EXPECT_EQ(root_->AddRef(), 2u);
  root_->Release();
}

TEST_F(RemotingTest, WrongTokenOrUnknownRootIsRefused) {
  serve_while([&] {
    HRESULT hr = S_OK;
    EXPECT_FALSE(Client::connect(path_, "not-the-token", 500, &hr));
    auto client = Client::connect(path_, token_, 2000);
    ASSERT_TRUE(client);
    IDispatch* d = nullptr;
    EXPECT_EQ(client->get_root(named(u"other"), &d), E_INVALIDARG);
    EXPECT_EQ(d, nullptr);
  });
  EXPECT_FALSE(Client::connect(path_ + "-missing", token_, 100));
}

TEST_F(RemotingTest, EventsAreDeliveredOutsideCalls) {
  std::vector<std::u16string> seen;
  std::atomic<bool> fired{false};
  serve_while([&] {
    auto client = Client::connect(path_, token_, 2000);
    ASSERT_TRUE(client);
    IDispatch* root = nullptr;
    ASSERT_EQ(client->get_root(named(u"root"), &root), S_OK);
    std::uint64_t root_id = client->id_of(root);
    EXPECT_NE(root_id, 0u);
    client->set_event_handler([&](std::uint64_t object, std::u16string_view name, std::vector<VARIANT>& args) {
      EXPECT_EQ(object, root_id);
      seen.push_back(std::u16string(name) + u":" + std::u16string(bstr_view(args.at(0).bstrVal)));
    });
    // Ask the server thread to fire, then make a call: the event arrives
    // during the call but waits for dispatch_pending.
    struct Firing {
      RemotingTest* self;
      std::atomic<bool> sent{false};
    } firing{this};
    g_idle_add(
        [](gpointer data) -> gboolean {
          auto* f = static_cast<Firing*>(data);
          VARIANT v = str(u"x");
          f->self->channel_->fire(u"OnPressed", {v});
          VariantClear(&v);
          f->sent = true;
          return G_SOURCE_REMOVE;
        },
        &firing);
    g_main_context_wakeup(nullptr);
    ASSERT_TRUE(lumatap::test::wait_until("the server's event sent", [&] { return firing.sent.load(); }));
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(call(root, u"Echo", {str(u"y")}, &r), S_OK);
    VariantClear(&r);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(client->has_pending_events());
    client->dispatch_pending();
    fired = !seen.empty();
    root->Release();
  });
  ASSERT_TRUE(fired);
  EXPECT_EQ(seen, std::vector<std::u16string>{u"OnPressed:x"});
}

// A peer that answers each request with one write holding the reply and then
// an event: the event must not be stranded behind the reply the client read.
TEST(RemotingClient, EventsThatCameWithAReplyAreDelivered) {
  std::string path = private_runtime_dir() + "/test-" + std::to_string(getpid()) + "-with-reply";
  int listener = detail::listen_unix(path);
  ASSERT_GE(listener, 0);
  std::thread peer([&] {
    int fd = accept(listener, nullptr, nullptr);
    for (int i = 0; i < 2 && fd >= 0; ++i) {  // Hello, then GetRoot
      std::uint8_t header[4];
      std::uint32_t len = 0;
      if (recv(fd, header, 4, MSG_WAITALL) != 4) break;
      std::memcpy(&len, header, 4);
      std::vector<std::uint8_t> body(len);
      if (recv(fd, body.data(), len, MSG_WAITALL) != static_cast<ssize_t>(len)) break;
      auto request = decode(body.data(), body.size());
      if (!request) break;
      Message reply;
      reply.seq = request->seq;
      reply.reply_to = request->kind;
      reply.object = 7;
      std::vector<std::uint8_t> out;
      append_frame(out, reply);
      if (request->kind == Kind::GetRoot) {
        Message event;
        event.kind = Kind::Event;
        event.object = 7;
        event.name = u"OnCreated";
        append_frame(out, event);
      }
      if (send(fd, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size())) break;
    }
    if (fd >= 0) shutdown(fd, SHUT_WR);
  });
  auto client = Client::connect(path, "", 2000);
  ASSERT_TRUE(client);
  std::vector<std::u16string> seen;
  client->set_event_handler(
      [&](std::uint64_t, std::u16string_view name, std::vector<VARIANT>&) { seen.emplace_back(name); });
  IDispatch* root = nullptr;
  ASSERT_EQ(client->get_root(named(u"root"), &root), S_OK);
  peer.join();
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(client->has_pending_events());
  client->dispatch_pending();
  EXPECT_EQ(seen, std::vector<std::u16string>{u"OnCreated"});
  // The peer is gone: the release is not sent, and nothing blocks.
  root->Release();
  EXPECT_FALSE(client->connected());
  close(listener);
  unlink(path.c_str());
}

TEST_F(RemotingTest, GarbageFromAPeerDropsOnlyThatConnection) {
  serve_while([&] {
    auto good = Client::connect(path_, token_, 2000);
    ASSERT_TRUE(good);
    auto bad = Client::connect(path_, token_, 2000);
    ASSERT_TRUE(bad);
    const unsigned char junk[] = {5, 0, 0, 0, 0x99, 1, 2, 3, 4};
    ASSERT_EQ(write(bad->fd(), junk, sizeof junk), static_cast<ssize_t>(sizeof junk));
    char c;
    EXPECT_EQ(read(bad->fd(), &c, 1), 0);  // the server hung up
    IDispatch* root = nullptr;
    ASSERT_EQ(good->get_root(named(u"root"), &root), S_OK);
    root->Release();
  });
}

TEST(RemotingWire, EveryKindRoundTripsAndTruncationIsRejected) {
  Message invoke;
  invoke.kind = Kind::Invoke;
  invoke.seq = 9;
  invoke.object = 3;
  invoke.dispid = 7;
  invoke.flags = DISPATCH_PROPERTYPUT;
  WireValue s;
  s.vt = VT_BSTR;
  s.text = u"abc";
  WireValue d;
  d.vt = VT_R8;
  d.real = 1.5;
  invoke.args = {s, d};
  invoke.named_args = {DISPID_PROPERTYPUT};
  Message root;
  root.kind = Kind::GetRoot;
  root.root_kind = RootKind::Create;
  root.params = {{u"ButtonID", u"203"}};
  Message reply;
  reply.kind = Kind::Reply;
  reply.reply_to = Kind::Invoke;
  reply.hr = DISP_E_EXCEPTION;
  reply.excep_description = u"why";
  for (const Message& m : {invoke, root, reply}) {
    auto bytes = encode(m);
    auto back = decode(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(encode(*back), bytes);
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) EXPECT_FALSE(decode(bytes.data(), cut)) << cut;
    bytes.push_back(0);
    EXPECT_FALSE(decode(bytes.data(), bytes.size()));
  }
}

TEST(RemotingWire, CountsAndLengthsBeyondTheLimitsAreRejected) {
  Message m;
  m.kind = Kind::GetIds;
  m.names = {u"a"};
  auto bytes = encode(m);
  // The name count sits after kind (1), seq (4) and object (8).
  std::uint32_t huge = kMaxCount + 1;
  std::memcpy(bytes.data() + 13, &huge, 4);
  EXPECT_FALSE(decode(bytes.data(), bytes.size()));
}

}  // namespace
