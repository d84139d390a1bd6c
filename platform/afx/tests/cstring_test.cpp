#include <gtest/gtest.h>

#include <cstdlib>

#include "afx/afxstr.h"

namespace {

TEST(CString, Slicing) {
  CString s("C:\\Tools\\Brisklet.exe");
  EXPECT_EQ(s.GetLength(), 21);
  EXPECT_EQ(s.ReverseFind('\\'), 8);
  EXPECT_EQ(s.Left(s.ReverseFind('\\') + 1), "C:\\Tools\\");
  EXPECT_EQ(s.Mid(9), "Brisklet.exe");
  EXPECT_EQ(s.Mid(9, 8), "Brisklet");
  EXPECT_EQ(s.Right(3), "exe");
  EXPECT_EQ(s.Find('\\'), 2);
  EXPECT_EQ(s.Find('\\', 3), 8);
  EXPECT_EQ(s.Find(".exe"), 17);
  EXPECT_EQ(s.Find('#'), -1);
  EXPECT_EQ(s.ReverseFind('#'), -1);
  // Out-of-range positions clamp instead of failing.
  EXPECT_EQ(s.Left(100), s);
  EXPECT_EQ(s.Left(-1), "");
  EXPECT_EQ(s.Mid(100), "");
  EXPECT_EQ(s.Mid(-5, 2), "C:");
  EXPECT_EQ(s.Find('C', 100), -1);
}

TEST(CString, BuildingText) {
  CString s;
  EXPECT_TRUE(s.IsEmpty());
  s += "abc";
  s += 'd';
  s += CString("ef");
  EXPECT_EQ(s, "abcdef");
  EXPECT_TRUE(s == CString("abcdef"));
  EXPECT_FALSE(s == "abcde");
  s.Format("%s=%d (%5.2f)", "n", 42, 1.5);
  EXPECT_EQ(s, "n=42 ( 1.50)");
  CString copy = s + "!" + CString("?");
  EXPECT_STREQ(copy, "n=42 ( 1.50)!?");
  CString up("Mixed.Exe");
  EXPECT_EQ(up.MakeUpper(), "MIXED.EXE");
  EXPECT_EQ(CString("abc").CompareNoCase("ABC"), 0);
  char* buf = s.GetBuffer(260);
  std::snprintf(buf, 260, "%s", "short");
  s.ReleaseBuffer();
  EXPECT_EQ(s, "short");
  EXPECT_EQ(s.GetLength(), 5);
}

TEST(CString, AllocSysStringUsesTheAnsiCodePage) {
  ::setenv("LC_ALL", "en_US", 1);
  CString s("na\xefve \x80");  // 1252: i-diaeresis, euro sign
  BSTR b = s.AllocSysString();
  EXPECT_EQ(lumatap::com::bstr_view(b), u"na\u00efve \u20ac");
  SysFreeString(b);
  BSTR target = SysAllocString(u"old");
  CString("new").SetSysString(&target);
  EXPECT_EQ(lumatap::com::bstr_view(target), u"new");
  SysFreeString(target);
}

}  // namespace
