// The class library's ANSI string class and the text types it is written in.
#pragma once
#include <cstdarg>
#include <string>
#include <string_view>

#include "base/types.h"
#include "com/bstr.h"

using TCHAR = char;
using LPTSTR = char*;
using LPCTSTR = const char*;
#ifndef _T
#define _T(x) x
#endif
#ifndef FAR
#define FAR
#endif

class CString {
 public:
  CString() = default;
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString(LPCSTR text) : s_(text ? text : "") {}  // NOLINT: converting, as the class library's
  CString(LPCSTR text, int length) : s_(text ? text : "", text && length > 0 ? length : 0) {}
  CString(char ch, int repeat = 1) : s_(repeat > 0 ? repeat : 0, ch) {}
  explicit CString(std::string_view text) : s_(text) {}
  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(LPCSTR text) {
    s_ = text ? text : "";
    return *this;
  }
  CString& operator=(char ch) {
    s_.assign(1, ch);
    return *this;
  }

  operator LPCTSTR() const { return s_.c_str(); }  // NOLINT
  int GetLength() const { return static_cast<int>(s_.size()); }
  BOOL IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  char GetAt(int index) const { return s_.at(static_cast<size_t>(index)); }
  void SetAt(int index, char ch) { s_.at(static_cast<size_t>(index)) = ch; }
  char operator[](int index) const { return GetAt(index); }

  // Loads a string resource of the program (AfxGetResourceHandle); FALSE and
  // empty when it has none.
  BOOL LoadString(UINT id);
  void Format(LPCTSTR format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(LPCTSTR format, va_list args);

  CString Left(int count) const;
  CString Right(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  // Byte positions; -1 when absent.
  int Find(char ch, int start = 0) const;
  int Find(LPCTSTR sub, int start = 0) const;
  int ReverseFind(char ch) const;
  CString& MakeUpper();
  CString& MakeLower();
  CString& TrimLeft();
  CString& TrimRight();
  int Compare(LPCTSTR other) const { return s_.compare(other ? other : ""); }
  int CompareNoCase(LPCTSTR other) const;

  // Writable buffer of at least min_length bytes; ReleaseBuffer(-1) takes the
  // length up to the first zero.
  LPTSTR GetBuffer(int min_length);
  void ReleaseBuffer(int new_length = -1);
  LPTSTR GetBufferSetLength(int length);

  // A new automation string from the ANSI text (system code page).
  BSTR AllocSysString() const;
  BSTR SetSysString(BSTR* target) const;

  CString& operator+=(const CString& other) {
    s_ += other.s_;
    return *this;
  }
  CString& operator+=(LPCSTR text) {
    if (text) s_ += text;
    return *this;
  }
  CString& operator+=(char ch) {
    s_ += ch;
    return *this;
  }

  friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
  friend CString operator+(const CString& a, LPCSTR b) { return CString(a.s_ + (b ? b : "")); }
  friend CString operator+(LPCSTR a, const CString& b) { return CString((a ? a : "") + b.s_); }
  friend CString operator+(const CString& a, char b) { return CString(a.s_ + b); }
  friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
  friend bool operator==(const CString& a, LPCSTR b) { return a.s_ == (b ? b : ""); }
  friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }

  const std::string& str() const { return s_; }

 private:
  explicit CString(std::string&& s) : s_(std::move(s)) {}
  std::string s_;
};
