// Test helper for the end-to-end drop test: a small window at (900, 0) that offers the files
// named on the command line as text/uri-list when dragged with the first mouse button.
#include <gtk/gtk.h>

#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace {

void on_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint,
                      gpointer uris) noexcept {
  gtk_selection_data_set_uris(data, static_cast<gchar**>(uris));
}

void on_map(GtkWidget*, gpointer) noexcept {
  std::puts("ready");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(nullptr, nullptr);
  std::vector<gchar*> uris;
  for (char* path : std::span(argv + 1, static_cast<std::size_t>(argc - 1))) {
    uris.push_back(g_filename_to_uri(path, nullptr, nullptr));
  }
  uris.push_back(nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag-source");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
  gtk_window_move(GTK_WINDOW(window), 900, 0);
  GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(window, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
  g_signal_connect(window, "drag-data-get", G_CALLBACK(on_drag_data_get), uris.data());
  g_signal_connect(window, "map", G_CALLBACK(on_map), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  for (gchar* uri : uris) g_free(uri);
  return 0;
}
