// What a page's handler asks of window.external after close() in the same
// handler is still served before the program ends.
#include <gtest/gtest.h>

#include "journey.h"

namespace lumatap::e2e {
namespace {

using namespace std::chrono_literals;

using AfterClose = Journey;

TEST_F(AfterClose, CallsInTheSameHandlerAreServedThenTheProgramEnds) {
  Start();
  // The driver may get no answer: the program ends with the handler.
  driver_->js(
      "(function () { window.external.close(); "
      "var name = window.external.getFilename('C:\\\\Tools\\\\after-close.exe'); "
      "window.external.shellExecute('Z:\\\\usr\\\\bin\\\\true', name); return name; })()");
  EXPECT_TRUE(BriskletEnds(15s));
  EXPECT_NE(ShellLog().find("ShellExecuteA file=\"Z:\\\\usr\\\\bin\\\\true\" params=\"after-close\""),
            std::string::npos)
      << ShellLog();
}

}  // namespace
}  // namespace lumatap::e2e
