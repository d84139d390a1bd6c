// The class objects and entry points every in-process server is made of.
#include "afx/inproc_server.h"

#include <gtest/gtest.h>

namespace {

using lumatap::afx::InprocClass;
using lumatap::afx::InprocFactory;

int g_counted_live = 0;

class CCounted : public CCmdTarget {
 public:
  CCounted() {
    EnableAutomation();
    ++g_counted_live;
  }
  ~CCounted() override { --g_counted_live; }
  static int live_objects() { return g_counted_live; }
};

// Objects that are not counted: the library has to stay for good.
class CUncounted : public CCmdTarget {
 public:
  CUncounted() { EnableAutomation(); }
};

constexpr CLSID kCounted = {0x3C0D4A51, 0x7E22, 0x4B90, {0x8A, 0x13, 0x61, 0x0B, 0x2F, 0x44, 0x90, 0x01}};
constexpr CLSID kUncounted = {0x3C0D4A51, 0x7E22, 0x4B90, {0x8A, 0x13, 0x61, 0x0B, 0x2F, 0x44, 0x90, 0x02}};
constexpr CLSID kAbsent = {0x3C0D4A51, 0x7E22, 0x4B90, {0x8A, 0x13, 0x61, 0x0B, 0x2F, 0x44, 0x90, 0x03}};

InprocFactory<CCounted> counted_factory;
InprocFactory<CUncounted> uncounted_factory;
const InprocClass counted_only[] = {{&kCounted, &counted_factory}};
const InprocClass both[] = {{&kCounted, &counted_factory}, {&kUncounted, &uncounted_factory}};

}  // namespace

// The exports as a server library defines them, here in the test program.
LUMATAP_INPROC_SERVER(counted_only)

namespace {

TEST(InProcServer, CreatesObjectsAnsweringTheRequestedInterface) {
  struct Case {
    const char* name;
    IUnknown* outer;
    const IID* iid;
    HRESULT hr;
  } cases[] = {
      {"IDispatch", nullptr, &IID_IDispatch, S_OK},
      {"IUnknown", nullptr, &IID_IUnknown, S_OK},
      {"interface the object lacks", nullptr, &IID_IClassFactory, E_NOINTERFACE},
      {"aggregation", &counted_factory, &IID_IUnknown, CLASS_E_NOAGGREGATION},
  };
  for (const Case& c : cases) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(counted_factory.CreateInstance(c.outer, *c.iid, &out), c.hr) << c.name;
    if (SUCCEEDED(c.hr)) {
      ASSERT_NE(out, nullptr) << c.name;
      EXPECT_EQ(g_counted_live, 1) << c.name;
      // The interface holds the only reference.
      EXPECT_EQ(static_cast<IUnknown*>(out)->Release(), 0u) << c.name;
    } else {
      EXPECT_EQ(out, nullptr) << c.name;
    }
    EXPECT_EQ(g_counted_live, 0) << c.name;
  }
  EXPECT_EQ(counted_factory.CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
}

TEST(InProcServer, ClassObjectsFoundByClassId) {
  struct Case {
    const char* name;
    const CLSID* clsid;
    const IID* iid;
    HRESULT hr;
    IClassFactory* expected;
  } cases[] = {
      {"first class", &kCounted, &IID_IClassFactory, S_OK, &counted_factory},
      {"second class", &kUncounted, &IID_IUnknown, S_OK, &uncounted_factory},
      {"class not served", &kAbsent, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE, nullptr},
      {"class object is no dispatch", &kCounted, &IID_IDispatch, E_NOINTERFACE, nullptr},
  };
  for (const Case& c : cases) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(lumatap::afx::inproc_get_class_object(both, *c.clsid, *c.iid, &out), c.hr) << c.name;
    EXPECT_EQ(out, static_cast<void*>(c.expected)) << c.name;
  }
  EXPECT_EQ(lumatap::afx::inproc_get_class_object(both, kCounted, IID_IClassFactory, nullptr), E_POINTER);
}

TEST(InProcServer, ExportsAnswerFromTheTable) {
  IClassFactory* factory = nullptr;
  ASSERT_EQ(DllGetClassObject(kCounted, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  EXPECT_EQ(factory, &counted_factory);
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(DllGetClassObject(kUncounted, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);

  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  IDispatch* object = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object)), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  object->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST(InProcServer, LocksAndLiveObjectsKeepTheLibrary) {
  EXPECT_EQ(lumatap::afx::inproc_can_unload_now(counted_only), S_OK);

  // Locks are counted, not flags: two locks need two unlocks.
  counted_factory.LockServer(TRUE);
  counted_factory.LockServer(TRUE);
  EXPECT_EQ(lumatap::afx::inproc_can_unload_now(counted_only), S_FALSE);
  counted_factory.LockServer(FALSE);
  EXPECT_EQ(lumatap::afx::inproc_can_unload_now(counted_only), S_FALSE);
  counted_factory.LockServer(FALSE);
  EXPECT_EQ(lumatap::afx::inproc_can_unload_now(counted_only), S_OK);

  // A class that cannot tell whether its objects are gone keeps the library,
  // even with none created.
  EXPECT_EQ(lumatap::afx::inproc_can_unload_now(both), S_FALSE);
}

}  // namespace
