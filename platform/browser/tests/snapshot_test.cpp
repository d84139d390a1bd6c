#include "browser/snapshot.h"

#include <gtest/gtest.h>

#include "browser/documents.h"
#include "com/bstr.h"

using namespace lumatap::browser;

namespace {

Snapshot sample() {
  Snapshot s;
  s.top_level = false;
  s.frame_id = 0x1122334455667788ull;
  s.url = u"res://brisklet.exe/Selection.htm";
  s.title = u"résumé 日本";
  s.has_body = true;
  s.bottom_margin = 15;
  s.elements = {{40, 30, -1}, {-10, 5, 0}, {300, 0, -1}};
  return s;
}

TEST(SnapshotCoding, RoundTripsEveryField) {
  Snapshot s = sample();
  auto bytes = encode_snapshot(s);
  auto back = decode_snapshot(bytes.data(), bytes.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);
}

TEST(SnapshotCoding, RejectsDamage) {
  auto good = encode_snapshot(sample());
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"truncated", {good.begin(), good.end() - 1}});
  auto trailing = good;
  trailing.push_back(0);
  cases.push_back({"trailing byte", trailing});
  auto version = good;
  version[0] = 9;
  cases.push_back({"unknown version", version});
  auto flags = good;
  flags[1] |= 0x80;
  cases.push_back({"unknown flag", flags});
  // The last element's parent index is the last four bytes: point it at itself.
  auto self = good;
  self[self.size() - 4] = 2;
  cases.push_back({"parent not before the element", self});
  auto huge_title = good;
  // The url length field follows version, flags and the 8-byte frame id.
  huge_title[10] = 0xFF;
  huge_title[11] = 0xFF;
  huge_title[12] = 0xFF;
  cases.push_back({"text length past the end", huge_title});
  for (const auto& c : cases) EXPECT_FALSE(decode_snapshot(c.bytes.data(), c.bytes.size())) << c.what;
}

TEST(SnapshotDocument, ReadsWhatTheHostMeasures) {
  auto s = std::make_shared<const Snapshot>(sample());
  IDispatch* d = new_snapshot_document(s);
  IHTMLDocument2* doc = nullptr;
  ASSERT_EQ(d->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&doc)), S_OK);
  BSTR title = nullptr;
  ASSERT_EQ(doc->get_title(&title), S_OK);
  EXPECT_EQ(lumatap::com::bstr_view(title), u"résumé 日本");
  SysFreeString(title);

  IHTMLElement* body = nullptr;
  ASSERT_EQ(doc->get_body(&body), S_OK);
  ASSERT_TRUE(body);
  IHTMLBodyElement* body_element = nullptr;
  ASSERT_EQ(body->QueryInterface(IID_IHTMLBodyElement, reinterpret_cast<void**>(&body_element)), S_OK);
  VARIANT margin;
  ASSERT_EQ(body_element->get_bottomMargin(&margin), S_OK);
  EXPECT_EQ(margin.vt, VT_I4);
  EXPECT_EQ(margin.lVal, 15);
  // Both interfaces are one object.
  IUnknown *u1 = nullptr, *u2 = nullptr;
  body->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u1));
  body_element->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u2));
  EXPECT_EQ(u1, u2);
  u1->Release();
  u2->Release();

  IDispatch* all_d = nullptr;
  ASSERT_EQ(body->get_all(&all_d), S_OK);
  IHTMLElementCollection* all = nullptr;
  ASSERT_EQ(all_d->QueryInterface(IID_IHTMLElementCollection, reinterpret_cast<void**>(&all)), S_OK);
  long length = 0;
  all->get_length(&length);
  ASSERT_EQ(length, 3);

  struct Expect {
    long top, height;
    bool parent;
    long parent_top;
  };
  const Expect expect[] = {{40, 30, false, 0}, {-10, 5, true, 40}, {300, 0, false, 0}};
  for (long i = 0; i < length; ++i) {
    VARIANT name, index;
    name.vt = VT_I4;
    name.lVal = i;
    index.vt = VT_I4;
    index.lVal = 0;
    IDispatch* item = nullptr;
    ASSERT_EQ(all->item(name, index, &item), S_OK);
    ASSERT_TRUE(item);
    IHTMLElement* e = nullptr;
    ASSERT_EQ(item->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&e)), S_OK);
    long top = 0, height = 0;
    e->get_offsetTop(&top);
    e->get_offsetHeight(&height);
    EXPECT_EQ(top, expect[i].top) << i;
    EXPECT_EQ(height, expect[i].height) << i;
    IHTMLElement* parent = nullptr;
    e->get_offsetParent(&parent);
    EXPECT_EQ(parent != nullptr, expect[i].parent) << i;
    if (parent) {
      long pt = 0;
      parent->get_offsetTop(&pt);
      EXPECT_EQ(pt, expect[i].parent_top);
      parent->Release();
    }
    e->Release();
    item->Release();
  }
  VARIANT past, zero;
  past.vt = VT_I4;
  past.lVal = 3;
  zero.vt = VT_I4;
  zero.lVal = 0;
  IDispatch* none = reinterpret_cast<IDispatch*>(1);
  EXPECT_EQ(all->item(past, zero, &none), S_OK);
  EXPECT_EQ(none, nullptr);

  all->Release();
  all_d->Release();
  body_element->Release();
  body->Release();
  doc->Release();
  d->Release();
}

TEST(SnapshotDocument, FramesetHasNoBody) {
  Snapshot s = sample();
  s.has_body = false;
  IDispatch* d = new_snapshot_document(std::make_shared<const Snapshot>(s));
  IHTMLDocument2* doc = nullptr;
  ASSERT_EQ(d->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&doc)), S_OK);
  IHTMLElement* body = reinterpret_cast<IHTMLElement*>(1);
  EXPECT_EQ(doc->get_body(&body), S_OK);
  EXPECT_EQ(body, nullptr);
  doc->Release();
  d->Release();
}

}  // namespace
