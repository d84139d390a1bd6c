// Descriptor watches on the main context that every modal loop of the layer
// iterates; kept apart so a component can use them without the window code.
#include <glib-unix.h>

#include "windows/window.h"

namespace lumatap::win32 {

namespace {
struct Watch {
  std::function<void()> ready;
};
gboolean on_fd(gint, GIOCondition, gpointer data) {
  static_cast<Watch*>(data)->ready();
  return G_SOURCE_CONTINUE;
}
}  // namespace

unsigned add_fd_watch(int fd, std::function<void()> ready) {
  GSource* source = g_unix_fd_source_new(fd, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR));
  g_source_set_callback(source, G_SOURCE_FUNC(on_fd), new Watch{std::move(ready)},
                        [](gpointer p) { delete static_cast<Watch*>(p); });
  // Served inside nested modal loops too, so a call can be answered while a dialog is up.
  g_source_set_can_recurse(source, TRUE);
  unsigned id = g_source_attach(source, nullptr);
  g_source_unref(source);
  return id;
}

void remove_fd_watch(unsigned id) {
  if (GSource* s = g_main_context_find_source_by_id(nullptr, id)) g_source_destroy(s);
}

}  // namespace lumatap::win32
