#include "button_advisor.h"

#include "buttons.h"
#include "keyd_socket.h"
#include "windows/window.h"

namespace lumatap::buttons {
namespace {

constexpr int kStartTimeoutMs = 3000;

}  // namespace

BEGIN_DISPATCH_MAP(CButtonAdvisor, CCmdTarget)
DISP_PROPERTY_EX(CButtonAdvisor, "ButtonID", GetButtonID, SetButtonID, VT_BSTR)
DISP_FUNCTION(CButtonAdvisor, "Steal", Steal, VT_EMPTY, VTS_BSTR)
DISP_FUNCTION(CButtonAdvisor, "Close", Close, VT_EMPTY, VTS_NONE)
END_DISPATCH_MAP()

// The dispatch interface first, so it is the object's identity.
BEGIN_INTERFACE_MAP(CButtonAdvisor, CCmdTarget)
INTERFACE_PART(CButtonAdvisor, IID_IDispatch, Dispatch)
INTERFACE_PART(CButtonAdvisor, IID_IBridgeEventSource, EventSource)
END_INTERFACE_MAP()

CButtonAdvisor::~CButtonAdvisor() { Close(); }

BSTR CButtonAdvisor::GetButtonID() {
  return CString(id_ ? std::to_string(id_).c_str() : "").AllocSysString();
}

void CButtonAdvisor::SetButtonID(LPCTSTR id) {
  if (stealing()) return;  // the button of a running take-over stays
  id_ = parse_button_id(id ? id : "").value_or(0);
}

void CButtonAdvisor::Steal(LPCTSTR identifier) {
  if (!id_ || stealing() || !identifier || std::string_view(identifier) != kStealIdentifier) return;
  int fd = keyd::connect_service(true, kStartTimeoutMs);
  if (fd < 0) return;
  keyd::Message m;
  m.verb = keyd::Verb::Steal;
  m.id = id_;
  m.identifier = std::string(kStealIdentifier);
  if (!keyd::send_all(fd, keyd::format(m))) {
    keyd::close_connection(fd);
    return;
  }
  fd_ = fd;
  in_ = keyd::LineBuffer();
  watch_ = win32::add_fd_watch(fd_, [this] {
    // Held across the call: the page may close the advisor from its handler.
    InternalAddRef();
    on_readable();
    InternalRelease();
  });
}

void CButtonAdvisor::Close() {
  if (!stealing()) return;
  keyd::Message m;
  m.verb = keyd::Verb::Release;
  m.id = id_;
  keyd::send_all(fd_, keyd::format(m));
  end_take_over();
}

void CButtonAdvisor::end_take_over() {
  win32::remove_fd_watch(watch_);
  watch_ = 0;
  keyd::close_connection(fd_);
  fd_ = -1;
}

void CButtonAdvisor::on_readable() {
  char buf[512];
  long n = keyd::receive_some(fd_, buf, sizeof buf);
  if (n <= 0 || !in_.feed(buf, static_cast<std::size_t>(n))) {
    // The service went away or spoke nonsense: the take-over has ended.
    end_take_over();
    return;
  }
  std::string line;
  while (stealing() && in_.next(line)) {
    auto msg = keyd::parse(line);
    if (!msg || msg->verb != keyd::Verb::Pressed || msg->id != id_) continue;
    // Taken before the page hears of it: the service starts the button's
    // target itself when no answer comes.
    keyd::Message taken;
    taken.verb = keyd::Verb::Taken;
    taken.id = id_;
    if (!keyd::send_all(fd_, keyd::format(taken))) {
      end_take_over();
      return;
    }
    m_xEventSource.Fire(u"OnPressed");
  }
}

}  // namespace lumatap::buttons
