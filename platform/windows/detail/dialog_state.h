// What a dialog keeps beyond a window's own state: its window longs, the
// default button and how it ended. Internal to platform/windows.
#pragma once
#include "base/types.h"

namespace lumatap::win32::detail {

struct DialogState {
  LONG_PTR longs[3] = {};  // DWLP_MSGRESULT, DWLP_DLGPROC, DWLP_USER
  bool ended = false;
  INT_PTR result = 0;
  WORD default_id = 0;
};

}  // namespace lumatap::win32::detail
