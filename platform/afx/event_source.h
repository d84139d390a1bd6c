// The IBridgeEventSource part of a command target that raises events on its
// page element: it keeps the sink the page bridge hands over and fires on it.
// Declared in the class as `CBridgeEventSource m_xEventSource{this};` and
// listed as INTERFACE_PART(theClass, IID_IBridgeEventSource, EventSource).
#pragma once
#include <functional>

#include "afx/cmdtarget.h"
#include "browser/events.h"

class CBridgeEventSource : public IBridgeEventSource {
 public:
  // on_connected runs each time a sink is handed over (not when it is withdrawn).
  explicit CBridgeEventSource(CCmdTarget* outer, std::function<void()> on_connected = {})
      : outer_(outer), on_connected_(std::move(on_connected)) {}
  CBridgeEventSource(const CBridgeEventSource&) = delete;
  CBridgeEventSource& operator=(const CBridgeEventSource&) = delete;
  ~CBridgeEventSource();

  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;
  STDMETHOD(QueryInterface)(REFIID iid, LPVOID* ppvObj) override;
  STDMETHOD(SetEventSink)(IBridgeEventSink* sink) override;

  bool connected() const { return sink_ != nullptr; }
  // Raises the event on the page; nothing while no sink is set.
  void Fire(LPCOLESTR name, const VARIANT* args = nullptr, UINT count = 0);

 private:
  CCmdTarget* outer_;
  std::function<void()> on_connected_;
  IBridgeEventSink* sink_ = nullptr;
};
