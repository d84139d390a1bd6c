#include "com/bstr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

TEST(Bstr, LengthPrefixHoldsByteCountAndTextEndsInZero) {
  BSTR s = SysAllocString(u"abc");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(SysStringByteLen(s), 6u);
  DWORD prefix;
  std::memcpy(&prefix, reinterpret_cast<char*>(s) - 4, 4);
  EXPECT_EQ(prefix, 6u);
  EXPECT_EQ(s[3], 0);
  SysFreeString(s);
}

TEST(Bstr, NullIsTheEmptyString) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);
}

TEST(Bstr, EmbeddedZerosAndZeroFill) {
  const OLECHAR text[] = {u'a', 0, u'b'};
  BSTR s = SysAllocStringLen(text, 3);
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(s[2], u'b');
  SysFreeString(s);
  BSTR z = SysAllocStringLen(nullptr, 4);
  ASSERT_NE(z, nullptr);
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(z[i], 0);
  SysFreeString(z);
}

TEST(Bstr, ByteLengthKeepsOddCounts) {
  BSTR s = SysAllocStringByteLen("abc", 3);
  EXPECT_EQ(SysStringByteLen(s), 3u);
  EXPECT_EQ(SysStringLen(s), 1u);
  EXPECT_EQ(std::memcmp(s, "abc", 4), 0);  // the bytes, then a zero
  SysFreeString(s);
}

TEST(Bstr, ReAllocReplacesText) {
  BSTR s = SysAllocString(u"first");
  ASSERT_TRUE(SysReAllocString(&s, u"second text"));
  EXPECT_EQ(lumatap::com::bstr_view(s), u"second text");
  ASSERT_TRUE(SysReAllocString(&s, s + 7));  // from its own text
  EXPECT_EQ(lumatap::com::bstr_view(s), u"text");
  SysFreeString(s);
}

TEST(Bstr, AnsiConversionUsesSystemCodePage) {
  ::setenv("LC_ALL", "en_US", 1);
  BSTR s = lumatap::com::ansi_to_bstr("Caf\xe9 \x80");  // 1252: e-acute, euro sign
  EXPECT_EQ(lumatap::com::bstr_view(s), u"Caf\u00e9 \u20ac");
  EXPECT_EQ(lumatap::com::bstr_to_ansi(s), "Caf\xe9 \x80");
  SysFreeString(s);
}

}  // namespace
