// The browser's document interfaces as the host reads them after a document
// has loaded: the browser object, its document, elements, element
// collections and the body. Only the members the host reads are declared;
// each interface keeps its published interface id.
#pragma once
#include "com/dispatch.h"

inline constexpr IID IID_IWebBrowser2 = {
    0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};
inline constexpr IID IID_IHTMLDocument2 = {
    0x332C4425, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
inline constexpr IID IID_IHTMLElement = {
    0x3050F1FF, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
inline constexpr IID IID_IHTMLElementCollection = {
    0x3050F21F, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
inline constexpr IID IID_IHTMLBodyElement = {
    0x3050F1D8, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};

// Dispatch ids of the browser control.
#define DISPID_NAVIGATE 104
#define DISPID_DOCUMENT 203
#define DISPID_DOCUMENTCOMPLETE 259

class IHTMLElement;

class IWebBrowser2 : public IDispatch {
 public:
  virtual HRESULT Navigate(BSTR url, VARIANT* flags, VARIANT* target_frame, VARIANT* post_data,
                           VARIANT* headers) = 0;
  // The document shown, or null (S_OK with null) before any has loaded.
  virtual HRESULT get_Document(IDispatch** document) = 0;

 protected:
  ~IWebBrowser2() = default;
};

class IHTMLDocument2 : public IDispatch {
 public:
  virtual HRESULT get_title(BSTR* title) = 0;
  virtual HRESULT get_body(IHTMLElement** body) = 0;

 protected:
  ~IHTMLDocument2() = default;
};

class IHTMLElement : public IDispatch {
 public:
  // Every element inside this one, at any depth, in document order.
  virtual HRESULT get_all(IDispatch** collection) = 0;
  virtual HRESULT get_offsetTop(long* top) = 0;
  virtual HRESULT get_offsetHeight(long* height) = 0;
  virtual HRESULT get_offsetParent(IHTMLElement** parent) = 0;

 protected:
  ~IHTMLElement() = default;
};

class IHTMLElementCollection : public IDispatch {
 public:
  virtual HRESULT get_length(long* length) = 0;
  // name: an index (number) or an element id (string); index picks among
  // several elements of one id.
  virtual HRESULT item(VARIANT name, VARIANT index, IDispatch** element) = 0;

 protected:
  ~IHTMLElementCollection() = default;
};

class IHTMLBodyElement : public IDispatch {
 public:
  // The body's computed bottom margin in pixels, as VT_I4.
  virtual HRESULT get_bottomMargin(VARIANT* margin) = 0;

 protected:
  ~IHTMLBodyElement() = default;
};
