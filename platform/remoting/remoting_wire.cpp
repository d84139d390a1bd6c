#include "remoting/remoting_wire.h"

#include <cstring>

namespace lumatap::com::remoting {
namespace {

class Writer {
 public:
  void u8(std::uint8_t v) { out_.push_back(v); }
  void u16(std::uint16_t v) { put(&v, 2); }
  void u32(std::uint32_t v) { put(&v, 4); }
  void i32(std::int32_t v) { put(&v, 4); }
  void u64(std::uint64_t v) { put(&v, 8); }
  void i64(std::int64_t v) { put(&v, 8); }
  void f64(double v) { put(&v, 8); }
  void str(const std::u16string& s) {
    u32(static_cast<std::uint32_t>(s.size()));
    put(s.data(), s.size() * 2);
  }
  void bytes(const std::string& s) {
    u32(static_cast<std::uint32_t>(s.size()));
    put(s.data(), s.size());
  }
  void value(const WireValue& v) {
    u16(v.vt);
    switch (v.vt) {
      case VT_I4: case VT_BOOL: case VT_ERROR: i32(static_cast<std::int32_t>(v.integer)); break;
      case VT_I8: case VT_DISPATCH: i64(v.integer); break;
      case VT_R8: f64(v.real); break;
      case VT_BSTR: str(v.text); break;
      default: break;
    }
  }
  std::vector<std::uint8_t> take() { return std::move(out_); }

 private:
  // The wire is little-endian, like every machine this runs on.
  void put(const void* p, std::size_t n) {
    auto b = static_cast<const std::uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  std::vector<std::uint8_t> out_;
};

class Reader {
 public:
  Reader(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
  bool ok() const { return ok_; }
  bool at_end() const { return pos_ == n_; }
  std::uint8_t u8() { std::uint8_t v = 0; get(&v, 1); return v; }
  std::uint16_t u16() { std::uint16_t v = 0; get(&v, 2); return v; }
  std::uint32_t u32() { std::uint32_t v = 0; get(&v, 4); return v; }
  std::int32_t i32() { std::int32_t v = 0; get(&v, 4); return v; }
  std::uint64_t u64() { std::uint64_t v = 0; get(&v, 8); return v; }
  std::int64_t i64() { std::int64_t v = 0; get(&v, 8); return v; }
  double f64() { double v = 0; get(&v, 8); return v; }
  std::uint32_t count() {
    std::uint32_t c = u32();
    if (c > kMaxCount) ok_ = false;
    return ok_ ? c : 0;
  }
  std::u16string str() {
    std::uint32_t len = u32();
    if (len > kMaxString || !fits(std::size_t{len} * 2)) {
      ok_ = false;
      return {};
    }
    std::u16string s(len, u'\0');
    get(s.data(), std::size_t{len} * 2);
    return s;
  }
  std::string bytes() {
    std::uint32_t len = u32();
    if (len > 4096 || !fits(len)) {
      ok_ = false;
      return {};
    }
    std::string s(len, '\0');
    get(s.data(), len);
    return s;
  }
  WireValue value() {
    WireValue v;
    v.vt = u16();
    switch (v.vt) {
      case VT_EMPTY: case VT_NULL: break;
      case VT_I4: case VT_ERROR: v.integer = i32(); break;
      case VT_BOOL: v.integer = i32() ? -1 : 0; break;
      case VT_I8: v.integer = i64(); break;
      case VT_DISPATCH: v.integer = static_cast<std::int64_t>(u64()); break;
      case VT_R8: v.real = f64(); break;
      case VT_BSTR: v.text = str(); break;
      default: ok_ = false; break;
    }
    return v;
  }
  GUID guid() {
    GUID g{};
    g.Data1 = u32();
    g.Data2 = u16();
    g.Data3 = u16();
    get(g.Data4, 8);
    return g;
  }

 private:
  bool fits(std::size_t n) const { return ok_ && n <= n_ - pos_; }
  void get(void* p, std::size_t n) {
    if (!fits(n)) {
      ok_ = false;
      std::memset(p, 0, n);
      return;
    }
    std::memcpy(p, d_ + pos_, n);
    pos_ += n;
  }
  const std::uint8_t* d_;
  std::size_t n_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

void write_guid(Writer& w, const GUID& g) {
  w.u32(g.Data1);
  w.u16(g.Data2);
  w.u16(g.Data3);
  for (BYTE b : g.Data4) w.u8(b);
}

}  // namespace

std::vector<std::uint8_t> encode(const Message& m) {
  Writer w;
  w.u8(static_cast<std::uint8_t>(m.kind));
  w.u32(m.seq);
  switch (m.kind) {
    case Kind::Hello: w.bytes(m.token); break;
    case Kind::GetRoot:
      w.u8(static_cast<std::uint8_t>(m.root_kind));
      write_guid(w, m.clsid);
      w.str(m.name);
      w.u32(static_cast<std::uint32_t>(m.params.size()));
      for (auto& [k, v] : m.params) {
        w.str(k);
        w.str(v);
      }
      break;
    case Kind::GetIds:
      w.u64(m.object);
      w.u32(static_cast<std::uint32_t>(m.names.size()));
      for (auto& n : m.names) w.str(n);
      break;
    case Kind::Invoke:
      w.u64(m.object);
      w.i32(m.dispid);
      w.u16(m.flags);
      w.u32(static_cast<std::uint32_t>(m.args.size()));
      for (auto& a : m.args) w.value(a);
      w.u32(static_cast<std::uint32_t>(m.named_args.size()));
      for (DISPID d : m.named_args) w.i32(d);
      break;
    case Kind::Release: w.u64(m.object); break;
    case Kind::Event:
      w.u64(m.object);
      w.str(m.name);
      w.u32(static_cast<std::uint32_t>(m.args.size()));
      for (auto& a : m.args) w.value(a);
      break;
    case Kind::Reply:
      w.u8(static_cast<std::uint8_t>(m.reply_to));
      w.i32(m.hr);
      switch (m.reply_to) {
        case Kind::GetRoot: w.u64(m.object); break;
        case Kind::GetIds:
          w.u32(static_cast<std::uint32_t>(m.ids.size()));
          for (DISPID d : m.ids) w.i32(d);
          break;
        case Kind::Invoke:
          w.value(m.result);
          w.u32(m.arg_err);
          w.str(m.excep_source);
          w.str(m.excep_description);
          break;
        default: break;
      }
      break;
  }
  return w.take();
}

std::optional<Message> decode(const std::uint8_t* data, std::size_t size) {
  if (!data || size > kMaxMessage) return std::nullopt;
  Reader r(data, size);
  Message m;
  m.kind = static_cast<Kind>(r.u8());
  m.seq = r.u32();
  switch (m.kind) {
    case Kind::Hello: m.token = r.bytes(); break;
    case Kind::GetRoot: {
      std::uint8_t rk = r.u8();
      if (rk != 1 && rk != 2) return std::nullopt;
      m.root_kind = static_cast<RootKind>(rk);
      m.clsid = r.guid();
      m.name = r.str();
      std::uint32_t n = r.count();
      for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
        auto k = r.str();
        auto v = r.str();
        m.params.emplace_back(std::move(k), std::move(v));
      }
      break;
    }
    case Kind::GetIds: {
      m.object = r.u64();
      std::uint32_t n = r.count();
      for (std::uint32_t i = 0; i < n && r.ok(); ++i) m.names.push_back(r.str());
      break;
    }
    case Kind::Invoke: {
      m.object = r.u64();
      m.dispid = r.i32();
      m.flags = r.u16();
      std::uint32_t n = r.count();
      for (std::uint32_t i = 0; i < n && r.ok(); ++i) m.args.push_back(r.value());
      std::uint32_t k = r.count();
      for (std::uint32_t i = 0; i < k && r.ok(); ++i) m.named_args.push_back(r.i32());
      if (m.named_args.size() > m.args.size()) return std::nullopt;
      break;
    }
    case Kind::Release: m.object = r.u64(); break;
    case Kind::Event: {
      m.object = r.u64();
      m.name = r.str();
      std::uint32_t n = r.count();
      for (std::uint32_t i = 0; i < n && r.ok(); ++i) m.args.push_back(r.value());
      break;
    }
    case Kind::Reply: {
      m.reply_to = static_cast<Kind>(r.u8());
      m.hr = r.i32();
      switch (m.reply_to) {
        case Kind::Hello: case Kind::Release: break;
        case Kind::GetRoot: m.object = r.u64(); break;
        case Kind::GetIds: {
          std::uint32_t n = r.count();
          for (std::uint32_t i = 0; i < n && r.ok(); ++i) m.ids.push_back(r.i32());
          break;
        }
        case Kind::Invoke:
          m.result = r.value();
          m.arg_err = r.u32();
          m.excep_source = r.str();
          m.excep_description = r.str();
          break;
        default: return std::nullopt;
      }
      break;
    }
    default: return std::nullopt;
  }
  if (!r.ok() || !r.at_end()) return std::nullopt;
  return m;
}

void append_frame(std::vector<std::uint8_t>& out, const Message& m) {
  auto body = encode(m);
  std::uint32_t len = static_cast<std::uint32_t>(body.size());
  auto p = reinterpret_cast<const std::uint8_t*>(&len);
  out.insert(out.end(), p, p + 4);
  out.insert(out.end(), body.begin(), body.end());
}

}  // namespace lumatap::com::remoting
