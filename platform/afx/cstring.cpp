#include <cctype>
#include <cstdio>
#include <cstring>

#include "afx/afxstr.h"
#include "afx/exceptions.h"
#include "com/bstr.h"

namespace {

int clamp_index(int i, size_t size) {
  if (i < 0) return 0;
  return static_cast<size_t>(i) > size ? static_cast<int>(size) : i;
}

}  // namespace

void CString::Format(LPCTSTR format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::FormatV(LPCTSTR format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0) {
    s_.clear();
    return;
  }
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<size_t>(n));
  s_ = std::move(out);
}

CString CString::Left(int count) const {
  return CString(s_.substr(0, static_cast<size_t>(clamp_index(count, s_.size()))));
}

CString CString::Right(int count) const {
  size_t n = static_cast<size_t>(clamp_index(count, s_.size()));
  return CString(s_.substr(s_.size() - n));
}

CString CString::Mid(int first) const {
  return CString(s_.substr(static_cast<size_t>(clamp_index(first, s_.size()))));
}

CString CString::Mid(int first, int count) const {
  size_t start = static_cast<size_t>(clamp_index(first, s_.size()));
  size_t n = count < 0 ? 0 : static_cast<size_t>(count);
  return CString(s_.substr(start, n));
}

int CString::Find(char ch, int start) const {
  if (start < 0 || static_cast<size_t>(start) > s_.size()) return -1;
  size_t p = s_.find(ch, static_cast<size_t>(start));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(LPCTSTR sub, int start) const {
  if (!sub || start < 0 || static_cast<size_t>(start) > s_.size()) return -1;
  size_t p = s_.find(sub, static_cast<size_t>(start));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char ch) const {
  size_t p = s_.rfind(ch);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

CString& CString::MakeUpper() {
  for (char& c : s_)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return *this;
}

CString& CString::MakeLower() {
  for (char& c : s_)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return *this;
}

CString& CString::TrimLeft() {
  size_t i = 0;
  while (i < s_.size() && (s_[i] == ' ' || s_[i] == '\t' || s_[i] == '\r' || s_[i] == '\n')) ++i;
  s_.erase(0, i);
  return *this;
}

CString& CString::TrimRight() {
  while (!s_.empty() && (s_.back() == ' ' || s_.back() == '\t' || s_.back() == '\r' || s_.back() == '\n'))
    s_.pop_back();
  return *this;
}

int CString::CompareNoCase(LPCTSTR other) const {
  CString a(*this), b(other);
  a.MakeLower();
  b.MakeLower();
  return a.Compare(b);
}

LPTSTR CString::GetBuffer(int min_length) {
  if (min_length > 0 && s_.size() < static_cast<size_t>(min_length))
    s_.resize(static_cast<size_t>(min_length));
  return s_.data();
}

void CString::ReleaseBuffer(int new_length) {
  if (new_length < 0)
    s_.resize(std::strlen(s_.c_str()));
  else
    s_.resize(static_cast<size_t>(new_length));
}

LPTSTR CString::GetBufferSetLength(int length) {
  s_.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return s_.data();
}

BSTR CString::AllocSysString() const {
  BSTR out = lumatap::com::ansi_to_bstr(s_);
  if (!out) AfxThrowMemoryException();
  return out;
}

BSTR CString::SetSysString(BSTR* target) const {
  BSTR out = AllocSysString();
  SysFreeString(*target);
  *target = out;
  return out;
}
