#include "brisklet_test.h"

#include <cstdio>

#include "programs.h"
#include "wait.h"
#include "x_input.h"
#include "x_windows.h"

namespace lumatap::test {
namespace fs = std::filesystem;

void BriskletTest::SetUp() {
  program_display();
  ASSERT_TRUE(install_.setup());
}

void BriskletTest::TearDown() {
  if (HasFailure()) {
    install_.keep();
    std::printf("the case's files kept in %s\n", install_.dir().c_str());
  }
}

Process BriskletTest::StartBrisklet(std::vector<std::string> args, std::vector<std::string> env,
                                    const fs::path& program) {
  env.push_back("LUMATAP_MESSAGEBOX_LOG=" + messagebox_log().string());
  return start_program(install_, "brisklet.exe",
                       {.args = args, .env = env, .log = "brisklet-" + std::to_string(++started_) + ".log",
                        .program = program});
}

::testing::AssertionResult BriskletTest::ClickCloseBox(int pid, const std::function<bool()>& closed) {
  Geometry clicked;
  return wait_until("the close box clicked and the window closed", [&] {
    if (closed()) return true;
    std::string w = brisklet_window(pid);
    Geometry g = w.empty() ? Geometry{} : geometry(w);
    if (g.height != 0 && !(g == clicked)) {
      click_at(g.x + g.width - 11, g.y + 10);
      clicked = g;
    }
    return false;
  });
}

std::string BriskletTest::Reg(const std::vector<std::string>& args) const {
  Output o = install_.reg(args);
  return o.out + o.err;
}

std::string BriskletTest::Logs() const { return logs(install_.dir()); }

void BriskletTest::Screenshot(const std::string& png_name) const {
  fs::path shot = fs::path(artifacts_dir()) / png_name;
  EXPECT_TRUE(program_display().screenshot(shot.string())) << shot;
}

}  // namespace lumatap::test
