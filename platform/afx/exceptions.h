// The class library's exceptions. Out of memory is std::bad_alloc, so that
// allocation failures of the standard library and of the layer are one case.
#pragma once
#include <exception>
#include <new>

#include "afx/afxstr.h"
#include "com/hresult.h"

class CMemoryException : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "Out of memory."; }
};

// Raised by automation handlers; Invoke reports it as DISP_E_EXCEPTION.
class COleDispatchException : public std::exception {
 public:
  COleDispatchException(LPCTSTR description, UINT help_id, WORD code)
      : m_wCode(code), m_dwHelpContext(help_id), m_strDescription(description) {}
  const char* what() const noexcept override { return m_strDescription; }
  WORD m_wCode;
  DWORD m_dwHelpContext;
  SCODE m_scError = 0;
  CString m_strDescription;
  CString m_strSource;
};

class COleException : public std::exception {
 public:
  explicit COleException(SCODE sc) : m_sc(sc) {}
  const char* what() const noexcept override { return "OLE error"; }
  SCODE m_sc;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowOleDispatchException(WORD code, LPCTSTR description, UINT help_id = 0);
[[noreturn]] void AfxThrowOleException(SCODE sc);
