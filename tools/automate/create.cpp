// automate create: CoCreateInstance with CLSCTX_LOCAL_SERVER, an optional
// call, a hold, then the release.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "automate.h"
#include "com/com.h"
#include "com/local_server.h"

namespace {

std::u16string widen(const char* s) {
  std::u16string out;
  for (; *s; ++s) out.push_back(static_cast<unsigned char>(*s));
  return out;
}

std::string narrow(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

struct Options {
  const char* what = nullptr;
  int hold_seconds = 0;
  bool until_stdin_closes = false;
  const char* call = nullptr;
  std::vector<const char*> call_args;
};

bool parse(int argc, char** argv, Options& o) {
  if (argc < 2) return false;
  o.what = argv[1];
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--hold-seconds") == 0 && i + 1 < argc) {
      char* end = nullptr;
      long n = std::strtol(argv[++i], &end, 10);
      if (!end || *end || n < 0 || n > 86400) return false;
      o.hold_seconds = static_cast<int>(n);
    } else if (std::strcmp(argv[i], "--until-stdin-closes") == 0) {
      o.until_stdin_closes = true;
    } else if (std::strcmp(argv[i], "--call") == 0 && i + 1 < argc) {
      o.call = argv[++i];
      while (i + 1 < argc) o.call_args.push_back(argv[++i]);
    } else {
      return false;
    }
  }
  return !(o.hold_seconds && o.until_stdin_closes);
}

// Arguments go as strings; the result is printed as text.
int call(IDispatch* object, const Options& o) {
  std::u16string name = widen(o.call);
  LPOLESTR names[] = {name.data()};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) {
    std::fprintf(stderr, "automate: no member %s (0x%08X)\n", o.call, static_cast<unsigned>(hr));
    return kExitCallFailed;
  }
  std::vector<VARIANT> args(o.call_args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    VARIANT& v = args[args.size() - 1 - i];  // last first
    VariantInit(&v);
    v.vt = VT_BSTR;
    std::u16string w = widen(o.call_args[i]);
    v.bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
  }
  DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO excep{};
  UINT arg_err = 0;
  hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params,
                      &result, &excep, &arg_err);
  for (auto& a : args) VariantClear(&a);
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrHelpFile);
  if (FAILED(hr)) {
    std::fprintf(stderr, "automate: %s failed (0x%08X)\n", o.call, static_cast<unsigned>(hr));
    return kExitCallFailed;
  }
  VARIANT text;
  VariantInit(&text);
  if (result.vt != VT_EMPTY && SUCCEEDED(VariantChangeType(&text, &result, 0, VT_BSTR)))
    std::printf("result %s\n", narrow(lumatap::com::bstr_view(text.bstrVal)).c_str());
  else
    std::printf("result\n");
  std::fflush(stdout);
  VariantClear(&text);
  VariantClear(&result);
  return kExitOk;
}

}  // namespace

int create_command(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) return kExitUsage;
  lumatap::com::install_local_server_activation();
  if (FAILED(CoInitialize(nullptr))) {
    std::fprintf(stderr, "automate: the component runtime did not start\n");
    return kExitCreateFailed;
  }
  std::u16string what = widen(o.what);
  CLSID clsid;
  HRESULT hr =
      what.starts_with(u"{") ? CLSIDFromString(what.c_str(), &clsid) : CLSIDFromProgID(what.c_str(), &clsid);
  if (FAILED(hr)) {
    std::fprintf(stderr, "automate: no class %s (0x%08X)\n", o.what, static_cast<unsigned>(hr));
    return kExitNoClass;
  }
  IDispatch* object = nullptr;
  hr =
      CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object));
  if (FAILED(hr) || !object) {
    std::fprintf(stderr, "automate: creating %s failed (0x%08X)\n", o.what, static_cast<unsigned>(hr));
    return kExitCreateFailed;
  }
  std::printf("created\n");
  std::fflush(stdout);
  int code = o.call ? call(object, o) : kExitOk;
  if (o.hold_seconds) ::sleep(static_cast<unsigned>(o.hold_seconds));
  if (o.until_stdin_closes) {
    char buf[256];
    while (::read(0, buf, sizeof buf) > 0) {
    }
  }
  object->Release();
  std::printf("released\n");
  std::fflush(stdout);
  CoUninitialize();
  return code;
}
