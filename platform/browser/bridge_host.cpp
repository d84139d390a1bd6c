#include "browser/bridge_host.h"

#include <map>

#include "afx/cmdtarget.h"
#include "browser/events.h"
#include "com/ref_counted.h"
#include "com/runtime.h"
#include "windows/window.h"

namespace lumatap::browser {
namespace {

// Reaches the protected dispatch map of any command target.
struct MapPeek : CCmdTarget {
  static const AFX_DISPMAP* of(const CCmdTarget* t) { return (t->*(&MapPeek::GetDispatchMap))(); }
};

const AFX_DISPMAP_ENTRY* afx_entry(const AFX_DISPMAP* map, DISPID id) {
  if (id <= 0) return nullptr;
  UINT level = HIWORD(static_cast<DWORD>(id)), index = LOWORD(static_cast<DWORD>(id));
  for (; map && level > 0; --level) map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr;
  if (!map || index == 0) return nullptr;
  UINT i = 1;
  for (const AFX_DISPMAP_ENTRY* e = map->lpEntries; e && e->lpszName; ++e, ++i)
    if (i == index) return e;
  return nullptr;
}

class Wrapper;
std::map<IUnknown*, Wrapper*>& wrappers() {
  static std::map<IUnknown*, Wrapper*> m;
  return m;
}

class Wrapper final : public lumatap::com::RefCounted<IDispatch, IID_IDispatch> {
 public:
  Wrapper(IDispatch* inner, IUnknown* identity) : inner_(inner), identity_(identity) {
    inner_->AddRef();
    wrappers()[identity_] = this;
  }
  void set_event_source(IBridgeEventSource* source) {
    if (source_) {
      source->Release();
      return;
    }
    source_ = source;
  }

  HRESULT GetTypeInfoCount(UINT* count) override { return inner_->GetTypeInfoCount(count); }
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
    return inner_->GetTypeInfo(index, lcid, info);
  }
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
    return inner_->GetIDsOfNames(riid, names, count, lcid, ids);
  }
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* arg_err) override {
    if (flags == DISPATCH_PROPERTYGET && member_kind(inner_, id) == MemberKind::method)
      return DISP_E_MEMBERNOTFOUND;
    VARIANT local;
    VariantInit(&local);
    HRESULT hr = inner_->Invoke(id, riid, lcid, flags, params, result ? result : &local, excep, arg_err);
    if (int code = 0; win32::take_quit_request(&code)) quit_after_page_scripts(code);
    VARIANT* r = result ? result : &local;
    if (SUCCEEDED(hr) && r->vt == VT_DISPATCH && r->pdispVal) {
      IDispatch* wrapped = bridge_wrap(r->pdispVal);
      r->pdispVal->Release();
      r->pdispVal = wrapped;
    }
    VariantClear(&local);
    return hr;
  }

 private:
  ~Wrapper() {
    wrappers().erase(identity_);
    // The object stops raising events before its last page reference goes.
    if (source_) {
      source_->SetEventSink(nullptr);
      source_->Release();
    }
    identity_->Release();
    inner_->Release();
  }
  IDispatch* inner_;
  IUnknown* identity_;
  IBridgeEventSource* source_ = nullptr;
};

class ParamBag final : public lumatap::com::RefCounted<IPropertyBag, IID_IPropertyBag> {
 public:
  explicit ParamBag(std::vector<std::pair<std::u16string, std::u16string>> params)
      : params_(std::move(params)) {}
  HRESULT Read(LPCOLESTR name, VARIANT* var, IErrorLog*) override {
    if (!name || !var) return E_POINTER;
    std::u16string_view wanted(name);
    for (const auto& [n, value] : params_) {
      if (!same_name(n, wanted)) continue;
      VARTYPE want = var->vt;
      VARIANT text;
      text.vt = VT_BSTR;
      text.bstrVal = com::alloc_bstr(value);
      HRESULT hr = S_OK;
      if (want == VT_EMPTY || want == VT_BSTR) {
        *var = text;
      } else {
        VariantInit(var);
        hr = VariantChangeType(var, &text, 0, want);
        VariantClear(&text);
      }
      return hr;
    }
    return E_INVALIDARG;
  }
  HRESULT Write(LPCOLESTR, VARIANT*) override { return E_NOTIMPL; }

 private:
  static bool same_name(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    auto up = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
      if (up(a[i]) != up(b[i])) return false;
    return true;
  }
  std::vector<std::pair<std::u16string, std::u16string>> params_;
};

class ChannelSink final : public lumatap::com::RefCounted<IBridgeEventSink, IID_IBridgeEventSink> {
 public:
  explicit ChannelSink(std::shared_ptr<com::remoting::EventChannel> channel) : channel_(std::move(channel)) {}
  HRESULT Fire(LPCOLESTR name, const VARIANT* args, UINT count) override {
    if (!name || (count && !args)) return E_POINTER;
    std::vector<VARIANT> copy(args, args + count);
    return channel_ && channel_->fire(name, copy) ? S_OK : S_FALSE;
  }

 private:
  std::shared_ptr<com::remoting::EventChannel> channel_;
};

}  // namespace

MemberKind member_kind(IDispatch* object, DISPID id) {
  if (CCmdTarget* target = CCmdTarget::FromIDispatch(object)) {
    const AFX_DISPMAP_ENTRY* e = afx_entry(MapPeek::of(target), id);
    if (!e) return MemberKind::unknown;
    return e->lpvtParams ? MemberKind::method : MemberKind::property;
  }
  IBridgeMemberInfo* info = nullptr;
  if (SUCCEEDED(object->QueryInterface(IID_IBridgeMemberInfo, reinterpret_cast<void**>(&info))) && info) {
    HRESULT hr = info->IsMethod(id);
    info->Release();
    if (hr == S_OK) return MemberKind::method;
    if (hr == S_FALSE) return MemberKind::property;
  }
  return MemberKind::unknown;
}

IDispatch* bridge_wrap(IDispatch* inner) {
  if (!inner) return nullptr;
  IUnknown* identity = nullptr;
  if (FAILED(inner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))) || !identity) {
    identity = inner;
    identity->AddRef();
  }
  auto& m = wrappers();
  if (auto it = m.find(identity); it != m.end()) {
    identity->Release();
    it->second->AddRef();
    return it->second;
  }
  return new Wrapper(inner, identity);
}

IPropertyBag* new_param_bag(std::vector<std::pair<std::u16string, std::u16string>> params) {
  return new ParamBag(std::move(params));
}

HRESULT create_hosted_object(const GUID& clsid,
                             const std::vector<std::pair<std::u16string, std::u16string>>& params,
                             std::shared_ptr<com::remoting::EventChannel> channel, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IDispatch* object = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&object));
  if (FAILED(hr) || !object) return FAILED(hr) ? hr : E_FAIL;

  IPersistPropertyBag* persist = nullptr;
  if (SUCCEEDED(object->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&persist))) &&
      persist) {
    IPropertyBag* bag = new_param_bag(params);
    persist->Load(bag, nullptr);
    bag->Release();
    persist->Release();
  } else {
    // Without a property bag the parameters become property writes; a
    // parameter the object does not know is simply not applied.
    for (const auto& [name, value] : params) {
      LPOLESTR n = const_cast<LPOLESTR>(name.c_str());
      DISPID id;
      if (FAILED(object->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id))) continue;
      VARIANT v;
      v.vt = VT_BSTR;
      v.bstrVal = com::alloc_bstr(value);
      DISPID put = DISPID_PROPERTYPUT;
      DISPPARAMS p{&v, &put, 1, 1};
      object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr);
      VariantClear(&v);
    }
  }

  IDispatch* wrapped = bridge_wrap(object);
  IBridgeEventSource* source = nullptr;
  if (SUCCEEDED(object->QueryInterface(IID_IBridgeEventSource, reinterpret_cast<void**>(&source))) &&
      source) {
    auto* sink = new ChannelSink(std::move(channel));
    source->SetEventSink(sink);
    sink->Release();
    static_cast<Wrapper*>(wrapped)->set_event_source(source);
  }
  object->Release();
  *out = wrapped;
  return S_OK;
}

}  // namespace lumatap::browser
