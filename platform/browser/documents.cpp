#include "browser/documents.h"

#include "com/bstr.h"
#include "com/ref_counted.h"

namespace lumatap::browser {
namespace {

// One dual interface I with the id kIid. The objects are read through their
// C++ interfaces; late-bound calls on them find no members.
template <class I, const IID& kIid>
class Object : public com::RefCounted<I, kIid, IID_IDispatch> {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override {
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
};

constexpr int kBody = -1;

class Element;
class Collection final : public Object<IHTMLElementCollection, IID_IHTMLElementCollection> {
 public:
  explicit Collection(std::shared_ptr<const Snapshot> s) : s_(std::move(s)) {}
  HRESULT get_length(long* length) override {
    if (!length) return E_POINTER;
    *length = static_cast<long>(s_->elements.size());
    return S_OK;
  }
  HRESULT item(VARIANT name, VARIANT index, IDispatch** element) override;

 private:
  std::shared_ptr<const Snapshot> s_;
};

class Body;
class Element : public Object<IHTMLElement, IID_IHTMLElement> {
 public:
  Element(std::shared_ptr<const Snapshot> s, int index) : s_(std::move(s)), index_(index) {}
  HRESULT get_all(IDispatch** collection) override {
    if (!collection) return E_POINTER;
    *collection = nullptr;
    // The snapshot records body.all only; inner elements' own lists are not kept.
    if (index_ != kBody) return E_NOTIMPL;
    *collection = new Collection(s_);
    return S_OK;
  }
  HRESULT get_offsetTop(long* top) override {
    if (!top) return E_POINTER;
    *top = index_ == kBody ? 0 : s_->elements[index_].offset_top;
    return S_OK;
  }
  HRESULT get_offsetHeight(long* height) override {
    if (!height) return E_POINTER;
    *height = index_ == kBody ? 0 : s_->elements[index_].offset_height;
    return S_OK;
  }
  HRESULT get_offsetParent(IHTMLElement** parent) override;

 protected:
  std::shared_ptr<const Snapshot> s_;
  int index_;
};

class Body final : public Element, public IHTMLBodyElement {
 public:
  explicit Body(std::shared_ptr<const Snapshot> s) : Element(std::move(s), kBody) {}
  // IHTMLBodyElement's IUnknown and IDispatch are the element's.
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (out && IsEqualIID(riid, IID_IHTMLBodyElement)) {
      *out = static_cast<IHTMLBodyElement*>(this);
      AddRef();
      return S_OK;
    }
    return Element::QueryInterface(riid, out);
  }
  ULONG AddRef() override { return Element::AddRef(); }
  ULONG Release() override { return Element::Release(); }
  HRESULT GetTypeInfoCount(UINT* c) override { return Element::GetTypeInfoCount(c); }
  HRESULT GetTypeInfo(UINT i, LCID l, ITypeInfo** t) override { return Element::GetTypeInfo(i, l, t); }
  HRESULT GetIDsOfNames(REFIID r, LPOLESTR* n, UINT c, LCID l, DISPID* d) override {
    return Element::GetIDsOfNames(r, n, c, l, d);
  }
  HRESULT Invoke(DISPID id, REFIID r, LCID l, WORD f, DISPPARAMS* p, VARIANT* v, EXCEPINFO* e,
                 UINT* a) override {
    return Element::Invoke(id, r, l, f, p, v, e, a);
  }
  HRESULT get_bottomMargin(VARIANT* margin) override {
    if (!margin) return E_POINTER;
    margin->vt = VT_I4;
    margin->lVal = s_->bottom_margin;
    return S_OK;
  }
};

HRESULT Element::get_offsetParent(IHTMLElement** parent) {
  if (!parent) return E_POINTER;
  *parent = nullptr;
  if (index_ == kBody) return S_OK;
  int p = s_->elements[index_].offset_parent;
  if (p >= 0) *parent = new Element(s_, p);
  return S_OK;
}

HRESULT Collection::item(VARIANT name, VARIANT, IDispatch** element) {
  if (!element) return E_POINTER;
  *element = nullptr;
  VARIANT n;
  VariantInit(&n);
  // Element ids are not part of the snapshot, so only positions find an item.
  if (name.vt == VT_BSTR || FAILED(VariantChangeType(&n, &name, 0, VT_I4))) return S_OK;
  if (n.lVal >= 0 && static_cast<std::size_t>(n.lVal) < s_->elements.size())
    *element = static_cast<IHTMLElement*>(new Element(s_, n.lVal));
  return S_OK;
}

class Document final : public Object<IHTMLDocument2, IID_IHTMLDocument2> {
 public:
  explicit Document(std::shared_ptr<const Snapshot> s) : s_(std::move(s)) {}
  HRESULT get_title(BSTR* title) override {
    if (!title) return E_POINTER;
    *title = com::alloc_bstr(s_->title);
    return S_OK;
  }
  HRESULT get_body(IHTMLElement** body) override {
    if (!body) return E_POINTER;
    *body = s_->has_body ? static_cast<Element*>(new Body(s_)) : nullptr;
    return S_OK;
  }

 private:
  std::shared_ptr<const Snapshot> s_;
};

}  // namespace

class FrameBrowser final : public Object<IWebBrowser2, IID_IWebBrowser2> {
 public:
  HRESULT Navigate(BSTR, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override {
    // Frames are navigated by their pages, never by the host.
    return E_NOTIMPL;
  }
  HRESULT get_Document(IDispatch** document) override {
    if (!document) return E_POINTER;
    *document = s_ ? new_snapshot_document(s_) : nullptr;
    return S_OK;
  }
  std::shared_ptr<const Snapshot> s_;
};

IDispatch* new_snapshot_document(std::shared_ptr<const Snapshot> s) { return new Document(std::move(s)); }
FrameBrowser* new_frame_browser() { return new FrameBrowser; }
void set_frame_snapshot(FrameBrowser* frame, std::shared_ptr<const Snapshot> s) { frame->s_ = std::move(s); }
IDispatch* frame_dispatch(FrameBrowser* frame) { return frame; }

}  // namespace lumatap::browser
