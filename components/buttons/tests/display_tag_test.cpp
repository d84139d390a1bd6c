// One key service per display session: the name that tells the sessions apart.
#include <gtest/gtest.h>

#include <cstdlib>

#include "keyd_socket.h"

namespace lumatap::buttons::keyd {
namespace {

void set(const char* name, const char* value) {
  if (value)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
}

TEST(DisplayTag, OneNamePerDisplaySession) {
  struct Case {
    const char* display;
    const char* wayland;
    const char* tag;
  } cases[] = {
      {":0", nullptr, "x0"},
      {":0.0", nullptr, "x0"},  // a screen of the same display
      {"unix:0", nullptr, "x0"},
      {"localhost:10.1", nullptr, "x10"},
      {":12", "wayland-0", "x12"},  // the X grabs are what the service holds
      {"remote.example:3", nullptr, "xremote.example_3"},
      {nullptr, "wayland-1", "wl-wayland-1"},
      {nullptr, "/run/a b/wl", "wl-_run_a_b_wl"},  // nothing that leaves the folder
      {"", "", ""},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.display ? c.display : "(none)") + " " + (c.wayland ? c.wayland : "(none)"));
    set("DISPLAY", c.display);
    set("WAYLAND_DISPLAY", c.wayland);
    EXPECT_EQ(display_tag(), c.tag);
  }
}

}  // namespace
}  // namespace lumatap::buttons::keyd
