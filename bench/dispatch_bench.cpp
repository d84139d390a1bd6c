// GetIDsOfNames + Invoke of a one-argument text method through a dispatch map:
// what each window.external call from page script costs in the UI process.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "afx/afxwin.h"

namespace {

class CBenchExternal : public CCmdTarget {
 public:
  CBenchExternal() { EnableAutomation(); }

 protected:
  void close() {}
  BSTR getMachineType() { return CString("desktop").AllocSysString(); }
  BOOL isUsePortal() { return FALSE; }
  BOOL shellExecute(LPCTSTR, LPCTSTR) { return TRUE; }
  BOOL isExecutable(LPCTSTR) { return TRUE; }
  BSTR browse(LPCTSTR) { return CString().AllocSysString(); }
  // The file name without directory and extension.
  BSTR getFilename(LPCTSTR path) {
    CString s(path);
    s = s.Mid(s.ReverseFind('\\') + 1);
    int dot = s.ReverseFind('.');
    if (dot >= 0) s = s.Left(dot);
    return s.AllocSysString();
  }
  DECLARE_DISPATCH_MAP()
};

BEGIN_DISPATCH_MAP(CBenchExternal, CCmdTarget)
DISP_FUNCTION(CBenchExternal, "close", close, VT_EMPTY, VTS_NONE)
DISP_FUNCTION(CBenchExternal, "getMachineType", getMachineType, VT_BSTR, VTS_NONE)
DISP_FUNCTION(CBenchExternal, "isUsePortal", isUsePortal, VT_BOOL, VTS_NONE)
DISP_FUNCTION(CBenchExternal, "shellExecute", shellExecute, VT_BOOL, VTS_BSTR VTS_BSTR)
DISP_FUNCTION(CBenchExternal, "isExecutable", isExecutable, VT_BOOL, VTS_BSTR)
DISP_FUNCTION(CBenchExternal, "browse", browse, VT_BSTR, VTS_BSTR)
DISP_FUNCTION(CBenchExternal, "getFilename", getFilename, VT_BSTR, VTS_BSTR)
END_DISPATCH_MAP()

void BM_GetIDsOfNamesAndInvoke(benchmark::State& state) {
  ::setenv("LC_ALL", "en_US.UTF-8", 1);
  CBenchExternal* object = new CBenchExternal;
  IDispatch* disp = object->GetIDispatch(FALSE);
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"GetFilename")};  // last entry, other case
  VARIANT arg;
  arg.vt = VT_BSTR;
  arg.bstrVal = SysAllocString(u"C:\\Program Files\\Tools\\notes.txt");
  for (auto _ : state) {
    DISPID id;
    disp->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    DISPPARAMS params = {&arg, nullptr, 1, 0};
    VARIANT result;
    disp->Invoke(id, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, &result, nullptr, nullptr);
    benchmark::DoNotOptimize(result.bstrVal);
    VariantClear(&result);
  }
  VariantClear(&arg);
  object->InternalRelease();
}
BENCHMARK(BM_GetIDsOfNamesAndInvoke);

// The same call with a number argument, which takes the variant conversion.
void BM_InvokeWithConversion(benchmark::State& state) {
  CBenchExternal* object = new CBenchExternal;
  IDispatch* disp = object->GetIDispatch(FALSE);
  VARIANT arg;
  arg.vt = VT_I4;
  arg.lVal = 42;
  for (auto _ : state) {
    DISPPARAMS params = {&arg, nullptr, 1, 0};
    VARIANT result;
    disp->Invoke(7, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    benchmark::DoNotOptimize(result.bstrVal);
    VariantClear(&result);
  }
  object->InternalRelease();
}
BENCHMARK(BM_InvokeWithConversion);

}  // namespace
