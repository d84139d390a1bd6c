// The web-process module's table of the objects page script holds.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "browser/extension/handles.h"
#include "com/ref_counted.h"

using lumatap::browser::extension::HandleTable;

namespace {

class Proxy final : public lumatap::com::RefCounted<IDispatch, IID_IDispatch> {
 public:
  explicit Proxy(int& alive) : alive_(alive) { ++alive_; }
  ~Proxy() override { --alive_; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

 private:
  int& alive_;
};

using Holders = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

TEST(HandleTable, AnObjectKeepsOneHandlePerDocumentUntilItsLastReference) {
  int alive = 0;
  HandleTable table;
  auto* first = new Proxy(alive);
  std::uint64_t h = table.add(1, first, 5);
  // The object handed out again: the same handle, the new reference dropped.
  EXPECT_EQ(table.add(1, new Proxy(alive), 5), h);
  EXPECT_EQ(alive, 1);
  std::uint64_t other_doc = table.add(2, new Proxy(alive), 5);
  EXPECT_NE(other_doc, h);
  EXPECT_EQ(table.holders(5), (Holders{{1, h}, {2, other_doc}}));
  ASSERT_TRUE(table.find(h));
  EXPECT_EQ(table.find(h)->proxy, first);

  table.release(h);
  EXPECT_TRUE(table.find(h));
  table.release(h);
  EXPECT_FALSE(table.find(h));
  EXPECT_EQ(alive, 1);
  table.release(h);  // once too often: nothing left to release
  EXPECT_EQ(table.holders(5), (Holders{{2, other_doc}}));
}

TEST(HandleTable, AnObjectOfUnknownIdGetsANewHandleEachTime) {
  int alive = 0;
  HandleTable table;
  std::uint64_t a = table.add(1, new Proxy(alive), 0);
  std::uint64_t b = table.add(1, new Proxy(alive), 0);
  EXPECT_NE(a, b);
  EXPECT_NE(a, 0u);
  EXPECT_EQ(alive, 2);
}

TEST(HandleTable, ADocumentGoingReleasesItsHandlesOnly) {
  int alive = 0;
  HandleTable table;
  std::uint64_t a = table.add(1, new Proxy(alive), 5);
  table.add(1, new Proxy(alive), 5);  // a second reference
  table.add(1, new Proxy(alive), 6);
  std::uint64_t kept = table.add(2, new Proxy(alive), 5);
  table.drop_document(1);
  EXPECT_EQ(alive, 1);
  EXPECT_FALSE(table.find(a));
  EXPECT_TRUE(table.find(kept));
  EXPECT_EQ(table.holders(6), Holders{});
  table.drop_document(2);
  EXPECT_EQ(alive, 0);
}

}  // namespace
