#include "afx/event_source.h"

CBridgeEventSource::~CBridgeEventSource() {
  if (sink_) sink_->Release();
}

STDMETHODIMP_(ULONG) CBridgeEventSource::AddRef() { return outer_->ExternalAddRef(); }
STDMETHODIMP_(ULONG) CBridgeEventSource::Release() { return outer_->ExternalRelease(); }
STDMETHODIMP CBridgeEventSource::QueryInterface(REFIID iid, LPVOID* ppvObj) {
  return outer_->ExternalQueryInterface(&iid, ppvObj);
}

STDMETHODIMP CBridgeEventSource::SetEventSink(IBridgeEventSink* sink) {
  if (sink) sink->AddRef();
  if (sink_) sink_->Release();
  sink_ = sink;
  if (sink && on_connected_) on_connected_();
  return S_OK;
}

void CBridgeEventSource::Fire(LPCOLESTR name, const VARIANT* args, UINT count) {
  if (!sink_) return;
  // The page's handler may drop the last reference to the object, and its sink.
  IBridgeEventSink* sink = sink_;
  sink->AddRef();
  sink->Fire(name, args, count);
  sink->Release();
}
