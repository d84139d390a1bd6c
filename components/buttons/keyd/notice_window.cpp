// lumatap-notice SUMMARY BODY: the key service's message window, for
// desktops without a notification server. Prints "shown" once the window is
// up, so the service knows the user sees it; exits 2 without a display.
#include <gtk/gtk.h>

#include <cstdio>

namespace {

gboolean on_mapped(GtkWidget*, GdkEvent*, gpointer) {
  std::fputs("shown\n", stdout);
  std::fflush(stdout);
  std::fclose(stdout);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: lumatap-notice SUMMARY BODY\n", stderr);
    return 1;
  }
  if (!gtk_init_check(&argc, &argv)) return 2;
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE,
                                          "%s", argv[1]);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", argv[2]);
  gtk_window_set_title(GTK_WINDOW(box), argv[1]);
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
  g_signal_connect(box, "map-event", G_CALLBACK(on_mapped), nullptr);
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  return 0;
}
