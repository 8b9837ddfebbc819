// Test helper for the end-to-end paste test: owns the clipboard with the image named on the
// command line, offered the way GTK screenshot tools offer theirs (gtk_clipboard_set_image:
// PNG and the other formats gdk-pixbuf writes, encoded on request). Prints "ready" once it
// owns the clipboard and serves until it is killed.
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
  gtk_init(nullptr, nullptr);
  if (argc != 2) {
    std::fputs("usage: velmora_clipboard_owner IMAGE\n", stderr);
    return 2;
  }
  GError* error = nullptr;
  GdkPixbuf* image = gdk_pixbuf_new_from_file(argv[1], &error);
  if (image == nullptr) {
    std::fprintf(stderr, "cannot read %s: %s\n", argv[1], error->message);
    g_error_free(error);
    return 1;
  }
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_image(clipboard, image);
  g_object_unref(image);
  // The clipboard belongs to us once the X server has seen our request.
  gdk_display_sync(gdk_display_get_default());
  std::puts("ready");
  std::fflush(stdout);
  gtk_main();
  return 0;
}
