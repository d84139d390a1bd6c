// Kept apart so that only programs that load string resources need the
// resource layer.
#include <vector>

#include "afx/afxstr.h"
#include "afx/winapp.h"
#include "resources/resources.h"

BOOL CString::LoadString(UINT id) {
  // A string table entry holds at most 65535 characters; grow until it fits.
  for (int size = 256;; size *= 16) {
    std::vector<char> buf(static_cast<size_t>(size));
    int n = LoadStringA(AfxGetResourceHandle(), id, buf.data(), size);
    if (n <= 0) {
      s_.clear();
      return FALSE;
    }
    if (n < size - 1 || size >= 65536 * 2) {
      s_.assign(buf.data(), static_cast<size_t>(n));
      return TRUE;
    }
  }
}
