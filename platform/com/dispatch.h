// Late-bound calls: IDispatch with its argument blocks, and the property bag
// through which an object element hands its parameters to a component.
#pragma once
#include "com/unknown.h"
#include "com/variant.h"

using DISPID = LONG;
using MEMBERID = DISPID;
using LPDISPATCH = IDispatch*;

#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
#define DISPID_PROPERTYPUT (-3)
#define DISPID_NEWENUM (-4)
#define DISPID_EVALUATE (-5)

#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_USER_DEFAULT 0x0400

// Arguments arrive last-first in rgvarg; named arguments come first in it.
struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  PVOID pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};
using LPEXCEPINFO = EXCEPINFO*;

// Type information is never offered; the type exists only for the signatures.
class ITypeInfo;

class IDispatch : public IUnknown {
 public:
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* excep, UINT* arg_err) = 0;

 protected:
  ~IDispatch() = default;
};

class IErrorLog : public IUnknown {
 public:
  virtual HRESULT AddError(LPCOLESTR prop_name, EXCEPINFO* excep) = 0;

 protected:
  ~IErrorLog() = default;
};

class IPropertyBag : public IUnknown {
 public:
  // var->vt on entry is the type the caller wants (VT_EMPTY: any).
  virtual HRESULT Read(LPCOLESTR prop_name, VARIANT* var, IErrorLog* error_log) = 0;
  virtual HRESULT Write(LPCOLESTR prop_name, VARIANT* var) = 0;

 protected:
  ~IPropertyBag() = default;
};
using LPPROPERTYBAG = IPropertyBag*;
