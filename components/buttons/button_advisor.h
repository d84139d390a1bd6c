// The ButtonAdvisor: once its page has called Steal with the panels'
// identifier, presses of its button reach the page as OnPressed instead of
// starting the button's target, until Close or until the object goes.
#pragma once
#include <string>

#include "afx/afxwin.h"
#include "afx/event_source.h"
#include "keyd_protocol.h"

namespace lumatap::buttons {

class CButtonAdvisor : public CCmdTarget {
 public:
  CButtonAdvisor() { EnableAutomation(); }
  ~CButtonAdvisor() override;

  // Whether presses are being taken over now.
  bool stealing() const { return fd_ >= 0; }
  // Reads what the service sent; called from the main loop when the socket is readable.
  void on_readable();

  DECLARE_INTERFACE_MAP()

 protected:
  BSTR GetButtonID();
  void SetButtonID(LPCTSTR id);
  void Steal(LPCTSTR identifier);
  void Close();
  DECLARE_DISPATCH_MAP()

 private:
  void end_take_over();
  int id_ = 0;
  int fd_ = -1;
  unsigned watch_ = 0;
  keyd::LineBuffer in_;
  CBridgeEventSource m_xEventSource{this};
};

}  // namespace lumatap::buttons
