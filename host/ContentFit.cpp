#include "ContentFit.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "com/bstr.h"
#include "com/variant.h"
#include "text/text.h"
#include "windows/window.h"

namespace brisklet {
namespace {

// One reference to an interface, released on every path.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { reset(); }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T** out() {
    reset();
    return &p_;
  }
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

template <class T>
bool Query(IUnknown* from, REFIID iid, Ref<T>& to) {
  if (!from) return false;
  void* p = nullptr;
  if (FAILED(from->QueryInterface(iid, &p)) || !p) return false;
  *to.out() = static_cast<T*>(p);
  return true;
}

bool TitleIsResize(IHTMLDocument2* doc) {
  BSTR title = nullptr;
  if (FAILED(doc->get_title(&title)) || !title) return false;
  // Compared as the program sees text: in the system's ANSI code page.
  std::string ansi = lumatap::wide_to_ansi(lumatap::com::bstr_view(title));
  SysFreeString(title);
  return ansi == "resize";
}

LONG BottomMargin(IHTMLBodyElement* body) {
  VARIANT margin;
  VariantInit(&margin);
  if (FAILED(body->get_bottomMargin(&margin))) return 0;
  VARIANT value;
  VariantInit(&value);
  // A margin that is no number counts as none.
  LONG out = SUCCEEDED(VariantChangeType(&value, &margin, 0, VT_I4)) ? value.lVal : 0;
  VariantClear(&value);
  VariantClear(&margin);
  return out;
}

// Measures a "resize" document; false when it has no body element to measure.
bool Measure(ContentFitState& state, IHTMLDocument2* doc) {
  Ref<IHTMLElement> body_element;
  if (FAILED(doc->get_body(body_element.out())) || !body_element) return false;
  Ref<IHTMLBodyElement> body;
  if (!Query(body_element.get(), IID_IHTMLBodyElement, body)) return false;
  Ref<IDispatch> all_dispatch;
  Ref<IHTMLElementCollection> all;
  if (FAILED(body_element->get_all(all_dispatch.out())) ||
      !Query(all_dispatch.get(), IID_IHTMLElementCollection, all))
    return false;

  state.content_height = 0;
  long length = 0;
  if (FAILED(all->get_length(&length))) length = 0;
  for (long i = 0; i < length; ++i) {
    VARIANT name;
    VARIANT index;
    VariantInit(&name);
    VariantInit(&index);
    name.vt = VT_I4;
    name.lVal = i;
    index.vt = VT_I4;
    index.lVal = 0;
    Ref<IDispatch> item;
    if (FAILED(all->item(name, index, item.out()))) continue;
    Ref<IHTMLElement> element;
    if (!Query(item.get(), IID_IHTMLElement, element)) continue;
    LONG bottom = ElementBottom(element.get());
    if (bottom > state.content_height) state.content_height = bottom;
  }
  if (state.content_height > 0) state.content_height += BottomMargin(body.get()) + 4;
  return true;
}

}  // namespace

ContentFitState& content_fit_state() {
  static ContentFitState state;
  return state;
}

LONG AbsoluteTop(IHTMLElement* element) {
  // The chain from the element up to its outermost offset parent, then summed
  // from the top down so that every level clamps on its own.
  std::vector<long> tops;
  element->AddRef();
  IHTMLElement* e = element;
  while (e) {
    long top = 0;
    if (FAILED(e->get_offsetTop(&top))) top = 0;
    tops.push_back(top);
    IHTMLElement* parent = nullptr;
    if (FAILED(e->get_offsetParent(&parent))) parent = nullptr;
    e->Release();
    e = parent;
  }
  long long sum = 0;
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    sum += *it;
    if (sum < 0) sum = 0;
    if (sum > std::numeric_limits<LONG>::max()) sum = std::numeric_limits<LONG>::max();
  }
  return static_cast<LONG>(sum);
}

LONG ElementBottom(IHTMLElement* element) {
  long height = 0;
  if (FAILED(element->get_offsetHeight(&height))) height = 0;
  long long bottom = static_cast<long long>(height) + AbsoluteTop(element);
  return static_cast<LONG>(
      std::clamp<long long>(bottom, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

bool IsSameObject(IDispatch* a, IDispatch* b) {
  if (a == b) return a != nullptr;
  Ref<IUnknown> ua;
  Ref<IUnknown> ub;
  if (!Query(a, IID_IUnknown, ua) || !Query(b, IID_IUnknown, ub)) return false;
  return ua.get() == ub.get();
}

void OnDocumentComplete(ContentFitState& state, IDispatch* event_browser, IDispatch* control, HWND dialog,
                        HWND browser) {
  Ref<IWebBrowser2> web;
  if (!Query(event_browser, IID_IWebBrowser2, web)) return;
  Ref<IDispatch> doc_dispatch;
  Ref<IHTMLDocument2> doc;
  if (FAILED(web->get_Document(doc_dispatch.out())) || !Query(doc_dispatch.get(), IID_IHTMLDocument2, doc))
    return;

  if (TitleIsResize(doc.get())) {
    if (!Measure(state, doc.get())) return;
    if (state.content_height > 0 && !state.initial_fit_pending) FitToContent(state, dialog, browser);
    return;
  }
  if (state.content_height > 0 && IsSameObject(event_browser, control)) FitToContent(state, dialog, browser);
}

void FitToContent(ContentFitState& state, HWND dialog, HWND browser) {
  RECT client{};
  GetClientRect(dialog, &client);
  const LONG delta = state.content_height + kButtonPanelHeight - client.bottom;
  SetWindowPos(browser, nullptr, client.left, client.top, client.right - client.left,
               client.bottom - client.top + delta, SWP_NOZORDER);
  RECT window{};
  GetWindowRect(dialog, &window);
  SetWindowPos(dialog, nullptr, window.left, window.top, window.right - window.left,
               window.bottom - window.top + delta, SWP_NOZORDER);
  // What the class library's CenterWindow does for a window without owner.
  lumatap::win32::center_in_work_area(dialog);
  state.initial_fit_pending = false;
}

}  // namespace brisklet
