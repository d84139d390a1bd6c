// How an object created for a page's <object classid=...> element raises
// events on that element. The page bridge queries the new object for
// IBridgeEventSource and, if offered, hands it a sink; every Fire then reaches
// the page as a DOM event of that name on the element (and runs the page's
// <script for="ID" event="NAME"> blocks). The sink is withdrawn (SetEventSink
// with null) before the bridge releases the object, when its document goes.
#pragma once
#include "com/dispatch.h"

// {6C1D2A40-5E3B-4C8F-9A71-2B4D8E0F1A01}
inline constexpr IID IID_IBridgeEventSink = {
    0x6C1D2A40, 0x5E3B, 0x4C8F, {0x9A, 0x71, 0x2B, 0x4D, 0x8E, 0x0F, 0x1A, 0x01}};
// {6C1D2A40-5E3B-4C8F-9A71-2B4D8E0F1A02}
inline constexpr IID IID_IBridgeEventSource = {
    0x6C1D2A40, 0x5E3B, 0x4C8F, {0x9A, 0x71, 0x2B, 0x4D, 0x8E, 0x0F, 0x1A, 0x02}};

class IBridgeEventSink : public IUnknown {
 public:
  // args in their natural order (first argument first), copied by the sink;
  // returns without waiting for the page. S_FALSE once the page is gone.
  virtual HRESULT Fire(LPCOLESTR name, const VARIANT* args, UINT count) = 0;

 protected:
  ~IBridgeEventSink() = default;
};

class IBridgeEventSource : public IUnknown {
 public:
  // The object keeps a reference to sink until it is replaced or cleared (null).
  virtual HRESULT SetEventSink(IBridgeEventSink* sink) = 0;

 protected:
  ~IBridgeEventSource() = default;
};

// Whether a member is a method. Script reads a member before it calls it, so
// the bridge must know which reads are calls: objects of this library's
// command targets answer from their dispatch map; other objects offer this
// interface, or else answer DISP_E_MEMBERNOTFOUND to a DISPATCH_PROPERTYGET
// of a method (never running it).
// {6C1D2A40-5E3B-4C8F-9A71-2B4D8E0F1A03}
inline constexpr IID IID_IBridgeMemberInfo = {
    0x6C1D2A40, 0x5E3B, 0x4C8F, {0x9A, 0x71, 0x2B, 0x4D, 0x8E, 0x0F, 0x1A, 0x03}};

class IBridgeMemberInfo : public IUnknown {
 public:
  // S_OK: a method; S_FALSE: a property; DISP_E_MEMBERNOTFOUND: no such member.
  virtual HRESULT IsMethod(DISPID id) = 0;

 protected:
  ~IBridgeMemberInfo() = default;
};

// An object that draws itself inside its element's box offers the read-only
// property "BridgeRenderer": the body of a script function (element, object)
// that the page bridge runs once the element is bound. Objects without it
// show nothing.
