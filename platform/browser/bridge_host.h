// The UI-process side of the page bridge: what a page's window.external and
// object elements reach. Internal to the browser layer.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "com/dispatch.h"
#include "remoting/remoting.h"

inline constexpr IID IID_IPersistPropertyBag = {
    0x37D84F60, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

class IPersistPropertyBag : public IPersist {
 public:
  virtual HRESULT InitNew() = 0;
  virtual HRESULT Load(IPropertyBag* bag, IErrorLog* log) = 0;
  virtual HRESULT Save(IPropertyBag* bag, BOOL clear_dirty, BOOL save_all) = 0;

 protected:
  ~IPersistPropertyBag() = default;
};

namespace lumatap::browser {

// The object script sees for inner: reads of a method answer
// DISP_E_MEMBERNOTFOUND instead of running it, and interfaces in results are
// wrapped too. One wrapper per inner object while it lives, so the object
// keeps one remote id. New reference.
IDispatch* bridge_wrap(IDispatch* inner);

// A read-only property bag over an object element's <param> pairs; names
// ignore case, values are strings converted to the asked type.
IPropertyBag* new_param_bag(std::vector<std::pair<std::u16string, std::u16string>> params);

// Creates the class of an object element, hands it its parameters and, when
// it raises events, a sink that sends them through channel. New reference,
// already wrapped for the bridge.
HRESULT create_hosted_object(const GUID& clsid,
                             const std::vector<std::pair<std::u16string, std::u16string>>& params,
                             std::shared_ptr<com::remoting::EventChannel> channel, IDispatch** out);

// A quit requested by a page's call takes effect once every page has
// finished the script that made it, so the calls after it in the same
// handler are served too. Bounded: a page that never returns cannot keep the
// program alive.
void quit_after_page_scripts(int exit_code);

// Whether the member is a method, as far as the object tells.
enum class MemberKind { method, property, unknown };
MemberKind member_kind(IDispatch* object, DISPID id);

}  // namespace lumatap::browser
