#include <gtest/gtest.h>

#include <string>

#include "com/com.h"

namespace {

TEST(Guid, PublishedInterfaceIdsPrintAsRegistered) {
  struct Case {
    const IID& iid;
    const char* text;
  } cases[] = {
      {IID_IUnknown, "{00000000-0000-0000-C000-000000000046}"},
      {IID_IDispatch, "{00020400-0000-0000-C000-000000000046}"},
      {IID_IClassFactory, "{00000001-0000-0000-C000-000000000046}"},
      {IID_IPersistFile, "{0000010B-0000-0000-C000-000000000046}"},
      {IID_IPropertyBag, "{55272A00-42CB-11CE-8135-00AA004BB851}"},
  };
  for (const Case& c : cases) EXPECT_EQ(lumatap::com::guid_to_string(c.iid), c.text);
}

TEST(Guid, StringRoundTripsAndAcceptsEitherCase) {
  CLSID c;
  ASSERT_EQ(CLSIDFromString(u"{53319393-76cd-11d2-8777-000000000000}", &c), S_OK);
  EXPECT_EQ(c.Data1, 0x53319393u);
  EXPECT_EQ(c.Data2, 0x76CD);
  EXPECT_EQ(c.Data3, 0x11D2);
  EXPECT_EQ(c.Data4[0], 0x87);
  EXPECT_EQ(c.Data4[1], 0x77);
  OLECHAR out[39];
  ASSERT_EQ(StringFromGUID2(c, out, 39), 39);
  EXPECT_EQ(std::u16string(out), u"{53319393-76CD-11D2-8777-000000000000}");
  EXPECT_EQ(StringFromGUID2(c, out, 38), 0);
  LPOLESTR alloc = nullptr;
  ASSERT_EQ(StringFromCLSID(c, &alloc), S_OK);
  EXPECT_EQ(std::u16string(alloc), u"{53319393-76CD-11D2-8777-000000000000}");
  CoTaskMemFree(alloc);
}

TEST(Guid, MalformedStringsAreRejected) {
  const char16_t* bad[] = {
      u"{53319393-76CD-11D2-8777-00000000000}",    // short last group
      u"{53319393-76CD-11D2-8777-0000000000000}",  // long last group
      u"53319393-76CD-11D2-8777-000000000000",     // no braces: looked up as a ProgID, not found
      u"{53319393-76CD-11D2-8777-000000000000",    // no closing brace
      u"{53319393_76CD-11D2-8777-000000000000}",   // wrong separator
      u"{5331939G-76CD-11D2-8777-000000000000}",   // not hex
      u"{ 3319393-76CD-11D2-8777-000000000000}",   // blank
      u"{53319393-76CD-11D2-8777-000000000000}x",  // trailing text
      u"",
  };
  ::setenv("LUMATAP_PREFIX", "/nonexistent/lumatap-guid-test", 1);
  for (const char16_t* text : bad) {
    CLSID c;
    EXPECT_EQ(CLSIDFromString(text, &c), CO_E_CLASSSTRING)
        << std::string(text, text + std::char_traits<char16_t>::length(text));
    IID i;
    EXPECT_EQ(IIDFromString(text, &i), E_INVALIDARG);
  }
  CLSID c;
  EXPECT_EQ(CLSIDFromString(nullptr, &c), E_INVALIDARG);
}

TEST(Guid, EqualityComparesEveryByte) {
  IID a = IID_IDispatch;
  EXPECT_TRUE(a == IID_IDispatch);
  for (int i = 0; i < 8; ++i) {
    IID b = a;
    b.Data4[i] ^= 1;
    EXPECT_FALSE(IsEqualGUID(a, b)) << i;
  }
  IID d = a;
  d.Data3 = 1;
  EXPECT_FALSE(a == d);
}

}  // namespace
