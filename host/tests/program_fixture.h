// Helpers of the whole-program tests: a temporary installation made by the
// setup step, shell commands, and the processes and windows of the programs
// the tests start.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host_display.h"
#include "win32/window.h"

namespace host_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline const char* const kCaption = "Ketrel Lumatap Button Settings";

inline std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

inline std::string Capture(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

inline std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// Waits for a condition, polling; true when it held within the bound.
template <typename Condition>
bool Eventually(Condition condition, std::chrono::milliseconds within) {
  auto end = std::chrono::steady_clock::now() + within;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(100ms);
  }
}

// A process that is gone, or a zombie nobody has reaped yet, has ended.
inline bool Alive(const std::string& pid) {
  if (pid.empty()) return false;
  std::string stat = ReadFile("/proc/" + pid + "/stat");
  std::size_t paren = stat.rfind(')');
  if (paren == std::string::npos || paren + 2 >= stat.size()) return false;
  return stat[paren + 2] != 'Z' && stat[paren + 2] != 'X';
}

inline bool Ends(const std::string& pid, std::chrono::milliseconds within) {
  return Eventually([&] { return !Alive(pid); }, within);
}

inline std::vector<std::string> CommandLine(const std::string& pid) {
  std::string raw = ReadFile("/proc/" + pid + "/cmdline");
  std::vector<std::string> args;
  std::string arg;
  for (char c : raw) {
    if (c) {
      arg += c;
    } else {
      args.push_back(arg);
      arg.clear();
    }
  }
  return args;
}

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

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

inline Geometry ParseGeometry(const std::string& shell) {
  Geometry g;
  std::istringstream lines(shell);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("X=", 0) == 0) g.x = std::stoi(line.substr(2));
    if (line.rfind("Y=", 0) == 0) g.y = std::stoi(line.substr(2));
    if (line.rfind("WIDTH=", 0) == 0) g.width = std::stoi(line.substr(6));
    if (line.rfind("HEIGHT=", 0) == 0) g.height = std::stoi(line.substr(7));
  }
  return g;
}

// A fixture with a temporary installation made by the setup step, in a
// folder of its own that goes at the end.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    build_ = Env("LUMATAP_BINARY_DIR");
    source_ = Env("LUMATAP_SOURCE_DIR");
    ASSERT_FALSE(build_.empty());
    display();
    dir_ = fs::temp_directory_path() / ("brisklet-test-" + std::to_string(std::random_device{}()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::error_code ec;
    fs::remove_all(dir_, ec);
    fs::create_directories(dir_);
    prefix_ = dir_ / "prefix";
    std::string setup = "LUMATAP_PREFIX=" + Quote(prefix_) +
                        " LUMATAP_SETUP_PRIVATE_HOME=1 LUMATAP_BUILD_DIR=" + Quote(build_) + " " +
                        Quote(source_ / "tools/setup-prefix") + " >" + Quote(dir_ / "setup.log") + " 2>&1";
    ASSERT_EQ(std::system(setup.c_str()), 0) << ReadFile(dir_ / "setup.log");
    log_ = dir_ / "messageboxes.log";
  }

  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs the reg tool on this installation; its output.
  std::string Reg(const std::string& args) const {
    return Capture("LUMATAP_PREFIX=" + Quote(prefix_) + " " + Quote(build_ / "bin/reg") + " " + args +
                   " 2>&1");
  }

  fs::path build_, source_, dir_, prefix_, log_;
};

}  // namespace host_test
