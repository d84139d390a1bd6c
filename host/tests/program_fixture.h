// The whole-program tests' fixture: Brisklet's, and the fit of its window.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "brisklet_test.h"
#include "programs.h"
#include "wait.h"
#include "windows/window.h"
#include "x_windows.h"

namespace host_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lumatap::test::Geometry;
using lumatap::test::kScreenHeight;
using lumatap::test::kScreenWidth;
using lumatap::test::Process;

// The caption bar the layer draws, measured on a window of our own.
inline int CaptionHeight() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "BriskletProgramProbe";
  RegisterClassA(&wc);
  HWND probe = CreateWindowExA(0, "BriskletProgramProbe", "probe", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0,
                               200, 200, nullptr, nullptr, nullptr, nullptr);
  RECT w, c;
  GetWindowRect(probe, &w);
  GetClientRect(probe, &c);
  DestroyWindow(probe);
  return (w.bottom - w.top) - c.bottom;
}

// The main dialog's client height before the fit to the lower page.
inline constexpr int kTemplateClientHeight = 500;

// Brisklet's fixture, waiting for its window's fit as well.
class ProgramTest : public lumatap::test::BriskletTest {
 protected:
  // The main window of a process once it is shown and fitted to its page,
  // so it no longer moves; its geometry (zero when that never came). The
  // window is fitted twice at a start, to the first page and then to the
  // initial button's; seen from outside, fitted means shown, not the
  // template's size, and unchanged for a second.
  Geometry Settled(int pid) {
    static const int unfitted = kTemplateClientHeight + CaptionHeight();
    Geometry g, last;
    auto since = std::chrono::steady_clock::now();
    EXPECT_TRUE(lumatap::test::wait_until("Brisklet's window shown, fitted and still for a second", [&] {
      std::string w = lumatap::test::brisklet_window(pid);
      g = w.empty() ? Geometry{} : lumatap::test::geometry(w);
      auto now = std::chrono::steady_clock::now();
      if (g.height == 0 || g.height == unfitted || !(g == last)) {
        last = g;
        since = now;
        return false;
      }
      return now - since >= 1s;
    })) << Logs();
    return g;
  }
};

}  // namespace host_test
