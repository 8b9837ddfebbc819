#include "shell/linux/clipboard_paste.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/linux/clipboard_targets.hpp"
#include "shell/linux/x11_clipboard.hpp"
#include "shell/pasted_image.hpp"

namespace velmora::shell::gtk {
namespace {

void deliver(const clipboard_paste_handlers& handlers, shell_paste pasted) noexcept {
  try {
    handlers.deliver(std::move(pasted));
  } catch (const std::exception& error) {
    g_warning("handing the clipboard over failed: %s", error.what());
  }
}

void end_read(const clipboard_paste_handlers& handlers) noexcept {
  try {
    handlers.finished();
  } catch (const std::exception& error) {
    g_warning("ending the clipboard read failed: %s", error.what());
  }
}

// A failure in one handler is logged and the other still runs.
void deliver_and_finish(const clipboard_paste_handlers& handlers, shell_paste pasted) noexcept {
  deliver(handlers, std::move(pasted));
  end_read(handlers);
}

struct clipboard_read {
  clipboard_paste_handlers handlers;
  pasted_image_format format;
};

// Every callback below takes back ownership of the read; whatever path it leaves by, the read
// is answered once and freed.
void finish(std::unique_ptr<clipboard_read> read, shell_paste pasted) noexcept {
  deliver_and_finish(read->handlers, std::move(pasted));
}

// The image in sealed memory for the page; monostate (WebKit's own paste) when the system
// refuses the memory.
shell_paste as_pasted_image(const pasted_image_format& format, std::string_view bytes) {
  auto memory = sealed_memory::holding(bytes);
  if (!memory) {
    g_warning("holding the pasted image failed: %s", memory.error().c_str());
    return std::monostate();
  }
  return pasted_image{format.file_name, format.media_type,
                      std::make_shared<const sealed_memory>(std::move(*memory))};
}

// Worker thread: decode whatever gdk-pixbuf can read and encode it as PNG.
std::optional<std::string> convert_to_png(const std::string& bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  const bool is_read =
      gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(),
                              nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* image = is_read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  std::optional<std::string> png;
  gchar* buffer = nullptr;
  gsize size = 0;
  if (image != nullptr &&
      gdk_pixbuf_save_to_buffer(image, &buffer, &size, "png", nullptr, nullptr)) {
    png.emplace(buffer, size);
    g_free(buffer);
  }
  g_object_unref(loader);
  return png;
}

struct conversion {
  std::unique_ptr<clipboard_read> read;
  std::string bytes;
  std::optional<std::string> png;
};

void run_conversion(GTask*, gpointer, gpointer data, GCancellable*) noexcept {
  auto* job = static_cast<conversion*>(data);
  try {
    job->png = convert_to_png(job->bytes);
  } catch (const std::exception& error) {
    g_warning("converting the clipboard image failed: %s", error.what());
  }
}

void on_converted(GObject*, GAsyncResult* result, gpointer) noexcept {
  auto* job = static_cast<conversion*>(g_task_get_task_data(G_TASK(result)));
  auto read = std::move(job->read);
  if (!job->png) {
    finish(std::move(read), std::monostate());
    return;
  }
  auto image = as_pasted_image(read->format, *job->png);
  finish(std::move(read), std::move(image));
}

void convert_in_background(std::unique_ptr<clipboard_read> read, std::string bytes) {
  auto job = std::make_unique<conversion>(conversion{std::move(read), std::move(bytes), {}});
  GTask* task = g_task_new(nullptr, nullptr, on_converted, nullptr);
  g_task_set_task_data(task, job.release(),
                       [](gpointer data) noexcept { delete static_cast<conversion*>(data); });
  g_task_run_in_thread(task, run_conversion);
  g_object_unref(task);
}

void on_contents(GtkClipboard*, GtkSelectionData* data, gpointer pending) noexcept {
  std::unique_ptr<clipboard_read> read(static_cast<clipboard_read*>(pending));
  try {
    const gint length = data != nullptr ? gtk_selection_data_get_length(data) : -1;
    if (length <= 0) {
      finish(std::move(read), std::monostate());
      return;
    }
    const std::string_view content(reinterpret_cast<const char*>(gtk_selection_data_get_data(data)),
                                   static_cast<std::size_t>(length));
    if (read->format.needs_png_conversion) {
      convert_in_background(std::move(read), std::string(content));
      return;
    }
    auto image = as_pasted_image(read->format, content);
    finish(std::move(read), std::move(image));
  } catch (const std::exception& error) {
    g_warning("reading the clipboard image failed: %s", error.what());
    if (read) finish(std::move(read), std::monostate());
  }
}

void on_targets(GtkClipboard* clipboard, GdkAtom* atoms, gint count, gpointer pending) noexcept {
  std::unique_ptr<clipboard_read> read(static_cast<clipboard_read*>(pending));
  try {
    const auto offered = target_names(atoms, count);
    auto format = choose_pasted_image_format(offered);
    if (!format) {
      finish(std::move(read), std::monostate());
      return;
    }
    read->format = std::move(*format);
    const GdkAtom target = gdk_atom_intern(read->format.target.c_str(), FALSE);
    gtk_clipboard_request_contents(clipboard, target, on_contents, read.release());
  } catch (const std::exception& error) {
    g_warning("reading the clipboard formats failed: %s", error.what());
    if (read) finish(std::move(read), std::monostate());
  }
}

// On X the whole read runs on a worker thread with its own connection: GTK would receive each
// increment of a large image on the main loop, a round trip per 256 KiB piece, and the window
// would stall meanwhile. The image is put into sealed memory there too; the main thread only
// hands it on.
struct x11_read {
  clipboard_paste_handlers handlers;
  std::string display_name;
  // Set on the worker thread; read on the main thread once the worker has ended.
  shell_paste pasted;
};

// Worker thread: what the page gets from what the owner served.
shell_paste for_the_page(clipboard_paste served) {
  if (auto* image = std::get_if<clipboard_image>(&served)) {
    if (!image->format.needs_png_conversion) return as_pasted_image(image->format, image->bytes);
    if (auto png = convert_to_png(image->bytes)) return as_pasted_image(image->format, *png);
    return std::monostate();
  }
  if (auto* text = std::get_if<clipboard_text>(&served)) {
    // The page gets it as a JS string: bytes that are not UTF-8 become U+FFFD.
    gchar* valid = g_utf8_make_valid(text->utf8.data(), static_cast<gssize>(text->utf8.size()));
    std::string utf8(valid);
    g_free(valid);
    return utf8;
  }
  return std::monostate();
}

void run_x11_read(GTask*, gpointer, gpointer data, GCancellable*) noexcept {
  auto* job = static_cast<x11_read*>(data);
  try {
    auto read = read_x11_clipboard_paste(job->display_name);
    if (!read) {
      g_warning("reading the clipboard failed: %s", read.error().c_str());
      return;
    }
    job->pasted = for_the_page(std::move(*read));
  } catch (const std::exception& error) {
    g_warning("reading the clipboard failed: %s", error.what());
  }
}

void on_x11_read(GObject*, GAsyncResult* result, gpointer) noexcept {
  auto* job = static_cast<x11_read*>(g_task_get_task_data(G_TASK(result)));
  deliver_and_finish(job->handlers, std::move(job->pasted));
}

void read_on_x11_worker(const char* display_name, clipboard_paste_handlers handlers) {
  auto job = std::make_unique<x11_read>(x11_read{std::move(handlers), display_name, {}});
  GTask* task = g_task_new(nullptr, nullptr, on_x11_read, nullptr);
  g_task_set_task_data(task, job.release(),
                       [](gpointer data) noexcept { delete static_cast<x11_read*>(data); });
  g_task_run_in_thread(task, run_x11_read);
  g_object_unref(task);
}

}  // namespace

void read_clipboard_paste(clipboard_paste_handlers handlers) {
  GdkDisplay* display = gdk_display_get_default();
  if (GDK_IS_X11_DISPLAY(display)) {
    read_on_x11_worker(gdk_display_get_name(display), std::move(handlers));
    return;
  }
  // Elsewhere (Wayland) through GTK, which receives the transfer on the main loop.
  auto read = std::make_unique<clipboard_read>(clipboard_read{std::move(handlers), {}});
  gtk_clipboard_request_targets(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), on_targets,
                                read.release());
}

}  // namespace velmora::shell::gtk
