#include "buttons_fixture.h"

#include <sys/stat.h>

#include <cstdlib>

#include "buttons.h"
#include "registry/registry.h"

namespace lumatap::buttons::test {

std::string bin_dir() {
  const char* b = std::getenv("LUMATAP_BINARY_DIR");
  return std::string(b ? b : ".") + "/bin";
}

namespace {

void set_sz(HKEY key, const char* name, const std::string& v) {
  ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                           static_cast<DWORD>(v.size() + 1)),
            ERROR_SUCCESS);
}
void set_dword(HKEY key, const char* name, DWORD v) {
  ASSERT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v),
            ERROR_SUCCESS);
}

void register_class(REFCLSID clsid) {
  std::string key = "CLSID\\" + com::guid_to_string(clsid) + "\\InprocServer32";
  std::string dll = bin_dir() + "/libbuttons.so";
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, dll.c_str(), static_cast<DWORD>(dll.size())),
            ERROR_SUCCESS);
}

std::u16string wide(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

DISPID id_of(IDispatch* d, const char* name) {
  std::u16string w = wide(name);
  LPOLESTR n = w.data();
  DISPID id = DISPID_UNKNOWN;
  EXPECT_EQ(d->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id), S_OK) << name;
  return id;
}

}  // namespace

void ButtonsTest::SetUp() {
  runtime_ = prefix_ + "/run";
  ASSERT_EQ(::mkdir(runtime_.c_str(), 0700), 0);
  ::setenv("LUMATAP_PREFIX", prefix_.c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  ::unsetenv("DISPLAY");
  // The key service the tests start must not reach the machine's own desktop.
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  register_class(CLSID_ButtonConfig);
  register_class(CLSID_ButtonAdvisor);
}

void ButtonsTest::TearDown() { CoUninitialize(); }

void ButtonsTest::write_original(int id, const Original& o) {
  HKEY key = nullptr;
  std::string path = std::string(kButtonsKey) + "\\" + std::to_string(id);
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  set_sz(key, "Title", o.title);
  set_sz(key, "Path", o.path);
  set_dword(key, "AppProgrammable", o.app);
  set_dword(key, "InternetProgrammable", o.internet);
  set_dword(key, "LaunchThroughVorp", o.vorp);
  set_sz(key, "InternetProgrammingPath", o.internet_path);
  set_sz(key, "InternetProgrammingCommandLine", o.internet_cmd);
  set_sz(key, "AppProgrammingPath", o.app_path);
  set_sz(key, "AppProgrammingCommandLine", o.app_cmd);
  set_sz(key, "ProgrammingPath", o.prog_path);
  set_sz(key, "ProgrammingCommandLine", o.prog_cmd);
  RegCloseKey(key);
}

IDispatch* create(REFCLSID clsid, const std::string& button_id) {
  IDispatch* d = nullptr;
  HRESULT hr =
      CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&d));
  EXPECT_EQ(hr, S_OK);
  if (FAILED(hr) || !d) return nullptr;
  EXPECT_EQ(put_text(d, "ButtonID", button_id), S_OK);
  return d;
}

VARIANT get(IDispatch* d, const char* name) {
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(d->Invoke(id_of(d, name), IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
            S_OK)
      << name;
  return result;
}

std::string get_text(IDispatch* d, const char* name) {
  VARIANT v = get(d, name);
  EXPECT_EQ(v.vt, VT_BSTR) << name;
  std::string out;
  if (v.vt == VT_BSTR)
    for (char16_t c : com::bstr_view(v.bstrVal)) out += static_cast<char>(c);
  VariantClear(&v);
  return out;
}

bool get_bool(IDispatch* d, const char* name) {
  VARIANT v = get(d, name);
  EXPECT_EQ(v.vt, VT_BOOL) << name;
  bool out = v.vt == VT_BOOL && v.boolVal != VARIANT_FALSE;
  VariantClear(&v);
  return out;
}

HRESULT put_text(IDispatch* d, const char* name, const std::string& value) {
  VARIANT v;
  v.vt = VT_BSTR;
  std::u16string w(value.begin(), value.end());
  v.bstrVal = com::alloc_bstr(w);
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS p{&v, &put, 1, 1};
  HRESULT hr = d->Invoke(id_of(d, name), IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr);
  VariantClear(&v);
  return hr;
}

HRESULT call(IDispatch* d, const char* name, const std::string* arg) {
  VARIANT v;
  VariantInit(&v);
  DISPPARAMS p = {nullptr, nullptr, 0, 0};
  if (arg) {
    v.vt = VT_BSTR;
    std::u16string w(arg->begin(), arg->end());
    v.bstrVal = com::alloc_bstr(w);
    p = {&v, nullptr, 1, 0};
  }
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = d->Invoke(id_of(d, name), IID_NULL, 0, DISPATCH_METHOD, &p, &result, nullptr, nullptr);
  VariantClear(&result);
  VariantClear(&v);
  return hr;
}

}  // namespace lumatap::buttons::test
