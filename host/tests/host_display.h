// The one private display of the host test program: the window layer keeps
// its connection for the life of the process.
#pragma once
#include "xvfb_display.h"

namespace host_test {

inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 768;

inline lumatap::test::XvfbDisplay& display() {
  static lumatap::test::XvfbDisplay d(kScreenWidth, kScreenHeight);
  return d;
}

}  // namespace host_test
