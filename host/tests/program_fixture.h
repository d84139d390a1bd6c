// The whole-program tests' fixture: a temporary installation made by the
// setup step, the private display, and brisklet.exe started on them.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "host_display.h"
#include "installation.h"
#include "programs.h"
#include "wait.h"
#include "windows/window.h"
#include "x_input.h"
#include "x_windows.h"

namespace host_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lumatap::test::Geometry;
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

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display();
    ASSERT_TRUE(install_.setup());
    log_ = install_.dir() / "messageboxes.log";
  }

  // brisklet.exe (or a copy of it) on the installation, its message boxes
  // logged; its output in brisklet-N.log.
  Process StartBrisklet(std::vector<std::string> args = {}, std::vector<std::string> env = {},
                        const fs::path& program = {}) {
    env.push_back("LUMATAP_MESSAGEBOX_LOG=" + log_.string());
    return lumatap::test::start_program(
        install_, "brisklet.exe",
        {.args = args, .env = env, .log = "brisklet-" + std::to_string(++started_) + ".log", .program = program});
  }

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

  // Clicks the close box of a process's main window until `closed` holds.
  // A late refit can move the window between reading its place and the
  // click, so the click is repeated only when the window no longer stands
  // where it was clicked; a click that hit has the rest of the wait.
  template <typename Closed>
  static ::testing::AssertionResult ClickCloseBox(int pid, Closed closed) {
    Geometry clicked;
    return lumatap::test::wait_until("the close box clicked and the window closed", [&] {
      if (closed()) return true;
      std::string w = lumatap::test::brisklet_window(pid);
      Geometry g = w.empty() ? Geometry{} : lumatap::test::geometry(w);
      if (g.height != 0 && !(g == clicked)) {
        lumatap::test::click_at(g.x + g.width - 11, g.y + 10);
        clicked = g;
      }
      return false;
    });
  }

  std::string Reg(const std::vector<std::string>& args) const {
    lumatap::test::Output o = install_.reg(args);
    return o.out + o.err;
  }
  std::string Logs() const { return lumatap::test::logs(install_.dir()); }
  const fs::path& dir() const { return install_.dir(); }

  lumatap::test::Installation install_;
  fs::path log_;
  int started_ = 0;
};

}  // namespace host_test
