// Small fakes of the browser's document interfaces: a page is a title, a
// body with a bottom margin and a flat list of elements with offsets and
// offset parents. Every fake counts itself, so a test sees leaked references.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "browser/html_document.h"
#include "com/bstr.h"
#include "com/variant.h"

namespace fake {

inline int& live_objects() {
  static int n = 0;
  return n;
}

struct Element {
  long top = 0;
  long height = 0;
  int parent = -1;         // index in the page's list, -1: none
  bool is_element = true;  // false: an item that gives no element object
  bool reads_fail = false;
};

struct Page {
  std::u16string title;
  bool has_title = true;
  bool has_body = true;
  bool body_is_body_element = true;
  VARIANT margin{};  // VT_I4 unless a test says otherwise
  std::vector<Element> elements;
};

inline Page ResizePage(std::vector<Element> elements, long margin = 0, std::u16string title = u"resize") {
  Page p;
  p.title = std::move(title);
  p.margin.vt = VT_I4;
  p.margin.lVal = static_cast<LONG>(margin);
  p.elements = std::move(elements);
  return p;
}

// Reference counting and the IDispatch members nobody reads here.
template <class I>
class Object : public I {
 public:
  Object() { ++live_objects(); }
  virtual ~Object() { --live_objects(); }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

 protected:
  HRESULT Answer(REFIID riid, void** out, std::initializer_list<IID> iids) {
    for (const IID& iid : iids)
      if (IsEqualIID(riid, iid)) {
        *out = static_cast<I*>(this);
        AddRef();
        return S_OK;
      }
    *out = nullptr;
    return E_NOINTERFACE;
  }

 private:
  ULONG refs_ = 1;
};

using PagePtr = std::shared_ptr<const Page>;

class PlainItem final : public Object<IDispatch> {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    return Answer(riid, out, {IID_IUnknown, IID_IDispatch});
  }
};

class HtmlElement;

class Collection final : public Object<IHTMLElementCollection> {
 public:
  explicit Collection(PagePtr page) : page_(std::move(page)) {}
  HRESULT QueryInterface(REFIID riid, void** out) override {
    return Answer(riid, out, {IID_IUnknown, IID_IDispatch, IID_IHTMLElementCollection});
  }
  HRESULT get_length(long* length) override {
    *length = static_cast<long>(page_->elements.size());
    return S_OK;
  }
  HRESULT item(VARIANT name, VARIANT index, IDispatch** element) override;

 private:
  PagePtr page_;
};

// An element of the page's list (index >= 0) or the body (index -1).
class HtmlElement final : public Object<IHTMLElement> {
 public:
  HtmlElement(PagePtr page, int index) : page_(std::move(page)), index_(index) {}
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (index_ < 0 && page_->body_is_body_element && IsEqualIID(riid, IID_IHTMLBodyElement)) {
      *out = &body_;
      AddRef();
      return S_OK;
    }
    return Answer(riid, out, {IID_IUnknown, IID_IDispatch, IID_IHTMLElement});
  }
  HRESULT get_all(IDispatch** collection) override {
    *collection = new Collection(page_);
    return S_OK;
  }
  HRESULT get_offsetTop(long* top) override {
    if (index_ < 0) return *top = 0, S_OK;
    if (self().reads_fail) return E_FAIL;
    *top = self().top;
    return S_OK;
  }
  HRESULT get_offsetHeight(long* height) override {
    if (index_ < 0) return *height = 0, S_OK;
    if (self().reads_fail) return E_FAIL;
    *height = self().height;
    return S_OK;
  }
  HRESULT get_offsetParent(IHTMLElement** parent) override {
    *parent = nullptr;
    if (index_ < 0) return S_OK;
    if (self().reads_fail) return E_FAIL;
    if (self().parent >= 0) *parent = new HtmlElement(page_, self().parent);
    return S_OK;
  }

 private:
  const Element& self() const { return page_->elements[static_cast<size_t>(index_)]; }

  class Body final : public IHTMLBodyElement {
   public:
    explicit Body(HtmlElement* outer) : outer_(outer) {}
    HRESULT QueryInterface(REFIID riid, void** out) override { return outer_->QueryInterface(riid, out); }
    ULONG AddRef() override { return outer_->AddRef(); }
    ULONG Release() override { return outer_->Release(); }
    HRESULT GetTypeInfoCount(UINT* count) override { return outer_->GetTypeInfoCount(count); }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
      return E_NOTIMPL;
    }
    HRESULT get_bottomMargin(VARIANT* margin) override { return VariantCopy(margin, &outer_->page_->margin); }

   private:
    HtmlElement* outer_;
  } body_{this};

  PagePtr page_;
  int index_;
};

inline HRESULT Collection::item(VARIANT name, VARIANT index, IDispatch** element) {
  *element = nullptr;
  if (name.vt != VT_I4 || index.vt != VT_I4 || index.lVal != 0) return E_INVALIDARG;
  if (name.lVal < 0 || static_cast<size_t>(name.lVal) >= page_->elements.size()) return E_INVALIDARG;
  if (!page_->elements[static_cast<size_t>(name.lVal)].is_element)
    *element = new PlainItem;
  else
    *element = new HtmlElement(page_, name.lVal);
  return S_OK;
}

class Document final : public Object<IHTMLDocument2> {
 public:
  explicit Document(PagePtr page) : page_(std::move(page)) {}
  HRESULT QueryInterface(REFIID riid, void** out) override {
    return Answer(riid, out, {IID_IUnknown, IID_IDispatch, IID_IHTMLDocument2});
  }
  HRESULT get_title(BSTR* title) override {
    *title = page_->has_title ? lumatap::com::alloc_bstr(page_->title) : nullptr;
    return S_OK;
  }
  HRESULT get_body(IHTMLElement** body) override {
    *body = page_->has_body ? new HtmlElement(page_, -1) : nullptr;
    return S_OK;
  }

 private:
  PagePtr page_;
};

// A browser object (the control or a frame's) showing one page at a time.
class Browser final : public Object<IWebBrowser2> {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    return Answer(riid, out, {IID_IUnknown, IID_IDispatch, IID_IWebBrowser2});
  }
  HRESULT Navigate(BSTR, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
  HRESULT get_Document(IDispatch** document) override {
    *document = page_ ? new Document(page_) : nullptr;
    return S_OK;
  }
  void Show(Page page) { page_ = std::make_shared<const Page>(std::move(page)); }

 private:
  PagePtr page_;
};

// Another IDispatch of an object: a distinct pointer with the same identity.
class Alias final : public Object<IDispatch> {
 public:
  explicit Alias(IDispatch* target) : target_(target) { target_->AddRef(); }
  ~Alias() override { target_->Release(); }
  HRESULT QueryInterface(REFIID riid, void** out) override { return target_->QueryInterface(riid, out); }

 private:
  IDispatch* target_;
};

// Any object that is no browser.
class NotABrowser final : public Object<IDispatch> {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    return Answer(riid, out, {IID_IUnknown, IID_IDispatch});
  }
};

}  // namespace fake
