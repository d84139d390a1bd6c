#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "com/com.h"
#include "registry/registry.h"
#include "temp_dir.h"

namespace {

constexpr CLSID kServed = {0x6A1F0C3E, 0x2B7D, 0x4C11, {0x9E, 0x20, 0x5D, 0x41, 0x7A, 0x33, 0x10, 0x01}};
constexpr CLSID kOther = {0x6A1F0C3E, 0x2B7D, 0x4C11, {0x9E, 0x20, 0x5D, 0x41, 0x7A, 0x33, 0x10, 0x02}};

std::string bin_dir() {
  const char* b = std::getenv("LUMATAP_BINARY_DIR");
  return std::string(b ? b : ".") + "/bin";
}

class ComRuntime : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LUMATAP_PREFIX", prefix_.c_str(), 1);
    ::unsetenv("LUMATAP_TEST_COM_INIT_FAIL");
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override { CoUninitialize(); }
  static void register_inproc(REFCLSID clsid, const std::string& path) {
    std::string key = "CLSID\\" + lumatap::com::guid_to_string(clsid) + "\\InprocServer32";
    ASSERT_EQ(
        RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, path.c_str(), static_cast<DWORD>(path.size())),
        ERROR_SUCCESS);
  }
  lumatap::test::TempDir dir_{"com"};
  std::string prefix_ = dir_.path().string();
};

std::u16string call_served(IDispatch* d) {
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(d->Invoke(7, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr), S_OK);
  std::u16string out(lumatap::com::bstr_view(result.bstrVal));
  VariantClear(&result);
  return out;
}

TEST_F(ComRuntime, CreatesAnObjectOfARegisteredInprocServer) {
  register_inproc(kServed, bin_dir() + "/liblumatap_com_testserver.so");
  IDispatch* d = nullptr;
  ASSERT_EQ(
      CoCreateInstance(kServed, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&d)),
      S_OK);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(call_served(d), u"served");
  EXPECT_EQ(d->Release(), 0u);
}

TEST_F(ComRuntime, ServerPathMayBeADosPath) {
  std::string unix_path = bin_dir() + "/liblumatap_com_testserver.so";
  std::string dos = "Z:" + unix_path;
  for (char& c : dos)
    if (c == '/') c = '\\';
  register_inproc(kServed, dos);
  IUnknown* u = nullptr;
  ASSERT_EQ(CoCreateInstance(kServed, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&u)), S_OK);
  u->Release();
}

TEST_F(ComRuntime, LookupFailures) {
  register_inproc(kOther, bin_dir() + "/liblumatap_com_noexport.so");
  struct Case {
    const char* name;
    CLSID clsid;
    std::string dll;  // empty: not registered
    DWORD ctx;
    HRESULT hr;
  } cases[] = {
      {"not registered", {0x11111111, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}}, "", CLSCTX_ALL, REGDB_E_CLASSNOTREG},
      {"library without the export", kOther, bin_dir() + "/liblumatap_com_noexport.so", CLSCTX_INPROC_SERVER,
       CO_E_ERRORINDLL},
      {"library missing", kOther, prefix_ + "/missing.so", CLSCTX_INPROC_SERVER, CO_E_DLLNOTFOUND},
      {"not a library", kOther, prefix_, CLSCTX_INPROC_SERVER, CO_E_DLLNOTFOUND},
      {"server lacks the class", kOther, bin_dir() + "/liblumatap_com_testserver.so", CLSCTX_INPROC_SERVER,
       CLASS_E_CLASSNOTAVAILABLE},
      {"only a local server wanted", kOther, bin_dir() + "/liblumatap_com_testserver.so", CLSCTX_LOCAL_SERVER,
       REGDB_E_CLASSNOTREG},
  };
  for (const Case& c : cases) {
    if (!c.dll.empty()) register_inproc(c.clsid, c.dll);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, c.ctx, IID_IUnknown, &out), c.hr) << c.name;
    EXPECT_EQ(out, nullptr) << c.name;
  }
}

TEST_F(ComRuntime, AggregationIsRefusedByTheServer) {
  register_inproc(kServed, bin_dir() + "/liblumatap_com_testserver.so");
  IUnknown* u = nullptr;
  ASSERT_EQ(
      CoCreateInstance(kServed, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&u)),
      S_OK);
  void* out = nullptr;
  EXPECT_EQ(CoCreateInstance(kServed, u, CLSCTX_INPROC_SERVER, IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
  u->Release();
}

class BuiltinObject final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    *out = riid == IID_IUnknown ? this : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
};
BuiltinObject builtin_object;
int builtin_calls = 0;

class BuiltinFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    *out = (riid == IID_IUnknown || riid == IID_IClassFactory) ? this : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown*, REFIID riid, void** out) override {
    ++builtin_calls;
    return builtin_object.QueryInterface(riid, out);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};
BuiltinFactory builtin_factory;

TEST_F(ComRuntime, BuiltinClassesComeFirstAndCanBeRemoved) {
  register_inproc(kServed, bin_dir() + "/liblumatap_com_testserver.so");
  lumatap::com::register_builtin_class(kServed, &builtin_factory);
  void* out = nullptr;
  builtin_calls = 0;
  ASSERT_EQ(CoCreateInstance(kServed, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, &builtin_object);
  EXPECT_EQ(builtin_calls, 1);
  lumatap::com::register_builtin_class(kServed, nullptr);
  IUnknown* u = nullptr;
  ASSERT_EQ(
      CoCreateInstance(kServed, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&u)),
      S_OK);
  EXPECT_NE(static_cast<void*>(u), static_cast<void*>(&builtin_object));
  u->Release();
}

HRESULT local_activator(REFCLSID, REFIID riid, void** out) {
  return builtin_object.QueryInterface(riid, out);
}

TEST_F(ComRuntime, LocalServersGoThroughTheActivator) {
  std::string key = "CLSID\\" + lumatap::com::guid_to_string(kOther) + "\\LocalServer32";
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, "C:\\x.exe", 8), ERROR_SUCCESS);
  void* out = nullptr;
  EXPECT_EQ(CoCreateInstance(kOther, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &out), REGDB_E_CLASSNOTREG);
  lumatap::com::set_local_server_activator(local_activator);
  EXPECT_EQ(CoGetClassObject(kOther, CLSCTX_LOCAL_SERVER, nullptr, IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, &builtin_object);
  lumatap::com::set_local_server_activator(nullptr);
}

TEST_F(ComRuntime, ProgIdsResolveThroughClassesRoot) {
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Lumatap.Test\\CLSID", REG_SZ,
                         "{6A1F0C3E-2B7D-4C11-9E20-5D417A331001}", 38),
            ERROR_SUCCESS);
  CLSID c;
  ASSERT_EQ(CLSIDFromProgID(u"Lumatap.Test", &c), S_OK);
  EXPECT_TRUE(c == kServed);
  ASSERT_EQ(CLSIDFromString(u"Lumatap.Test", &c), S_OK);
  EXPECT_TRUE(c == kServed);
  EXPECT_EQ(CLSIDFromProgID(u"Lumatap.Missing", &c), CO_E_CLASSSTRING);
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Lumatap.Broken\\CLSID", REG_SZ, "not a guid", 10),
            ERROR_SUCCESS);
  EXPECT_EQ(CLSIDFromProgID(u"Lumatap.Broken", &c), CO_E_CLASSSTRING);
}

TEST_F(ComRuntime, InitialisationIsCountedPerThread) {
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  OleUninitialize();
  CoUninitialize();
  EXPECT_TRUE(lumatap::com::thread_initialized());
  std::thread([] {
    void* out = nullptr;
    EXPECT_FALSE(lumatap::com::thread_initialized());
    EXPECT_EQ(CoCreateInstance(kServed, nullptr, CLSCTX_ALL, IID_IUnknown, &out), CO_E_NOTINITIALIZED);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
  }).join();
}

TEST_F(ComRuntime, TestSwitchMakesInitialisationFail) {
  CoUninitialize();
  ::setenv("LUMATAP_TEST_COM_INIT_FAIL", "1", 1);
  EXPECT_EQ(CoInitialize(nullptr), E_FAIL);
  EXPECT_EQ(OleInitialize(nullptr), E_FAIL);
  EXPECT_FALSE(lumatap::com::thread_initialized());
  ::unsetenv("LUMATAP_TEST_COM_INIT_FAIL");
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
}

TEST(TaskAllocator, AllocatesReallocatesAndFrees) {
  auto* p = static_cast<char*>(CoTaskMemAlloc(4));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "abc", 4);
  p = static_cast<char*>(CoTaskMemRealloc(p, 4096));
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "abc");
  CoTaskMemFree(p);
  CoTaskMemFree(nullptr);
  void* z = CoTaskMemAlloc(0);
  EXPECT_NE(z, nullptr);
  CoTaskMemFree(z);
}

}  // namespace
