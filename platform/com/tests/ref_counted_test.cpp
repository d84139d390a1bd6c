#include "com/ref_counted.h"

#include <gtest/gtest.h>

namespace {

class IBase : public IUnknown {
 public:
  virtual int base() = 0;

 protected:
  ~IBase() = default;
};

class IDerived : public IBase {
 public:
  virtual int derived() = 0;

 protected:
  ~IDerived() = default;
};

constexpr IID IID_IBase = {0x3A6F0C11, 0x2B7D, 0x4E59, {0x8C, 0x14, 0x70, 0x2E, 0x9B, 0x51, 0xA3, 0x01}};
constexpr IID IID_IDerived = {0x3A6F0C12, 0x2B7D, 0x4E59, {0x8C, 0x14, 0x70, 0x2E, 0x9B, 0x51, 0xA3, 0x02}};

// Counts its deletions, so a missed or doubled delete shows.
template <const IID&... kBaseIds>
class Probe final : public lumatap::com::RefCounted<IDerived, IID_IDerived, kBaseIds...> {
 public:
  explicit Probe(int* deleted) : deleted_(deleted) {}
  int base() override { return 1; }
  int derived() override { return 2; }

 private:
  ~Probe() override { ++*deleted_; }
  int* deleted_;
};

// The references an object holds: one more taken and given back tells it.
ULONG refs(IUnknown* u) {
  u->AddRef();
  return u->Release();
}

struct QueryCase {
  const char* what;
  const IID& iid;
  bool base_listed;
  HRESULT want;
};

TEST(RefCounted, AnswersIUnknownItsInterfaceAndListedBasesOnly) {
  const QueryCase cases[] = {
      {"IUnknown", IID_IUnknown, false, S_OK},
      {"own interface", IID_IDerived, false, S_OK},
      {"base not listed", IID_IBase, false, E_NOINTERFACE},
      {"base listed", IID_IBase, true, S_OK},
      {"unrelated", IID_IDispatch, true, E_NOINTERFACE},
      {"unrelated, no bases", IID_IClassFactory, false, E_NOINTERFACE},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.what);
    int deleted = 0;
    IDerived* object = c.base_listed ? static_cast<IDerived*>(new Probe<IID_IBase>(&deleted))
                                     : static_cast<IDerived*>(new Probe<>(&deleted));
    void* out = reinterpret_cast<void*>(1);
    HRESULT hr = object->QueryInterface(c.iid, &out);
    EXPECT_EQ(hr, c.want);
    if (hr == S_OK) {
      EXPECT_EQ(out, static_cast<void*>(object));
      EXPECT_EQ(refs(object), 2u);
      object->Release();
    } else {
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(refs(object), 1u);
    }
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(deleted, 1);
  }
}

TEST(RefCounted, RefusesANullOutWithoutTakingAReference) {
  int deleted = 0;
  auto* object = new Probe<>(&deleted);
  EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(refs(object), 1u);
  object->Release();
  EXPECT_EQ(deleted, 1);
}

TEST(RefCounted, CountsReferencesAndDeletesOnceAtZero) {
  int deleted = 0;
  IDerived* object = new Probe<IID_IBase>(&deleted);
  EXPECT_EQ(object->AddRef(), 2u);
  EXPECT_EQ(object->AddRef(), 3u);
  EXPECT_EQ(object->Release(), 2u);
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(object->derived(), 2);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(deleted, 1);
}

}  // namespace
