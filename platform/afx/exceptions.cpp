#include "afx/exceptions.h"

void AfxThrowMemoryException() { throw CMemoryException(); }

void AfxThrowOleDispatchException(WORD code, LPCTSTR description, UINT help_id) {
  throw COleDispatchException(description, help_id, code);
}

void AfxThrowOleException(SCODE sc) { throw COleException(sc); }
