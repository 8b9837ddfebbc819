#include "shell/linux/file_transfer.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace velmora::shell::gtk {
namespace {

struct transfer_context {
  script_bridge* bridge;
  transfer_store* store;
};

std::optional<transfer_file> describe_local_file(const char* uri) {
  GFile* file = g_file_new_for_uri(uri);
  GFileInfo* info =
      g_file_query_info(file,
                        G_FILE_ATTRIBUTE_STANDARD_TYPE "," G_FILE_ATTRIBUTE_STANDARD_SIZE
                                                       "," G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                        G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
  gchar* path = g_file_get_path(file);
  gchar* name = g_file_get_basename(file);
  std::optional<transfer_file> described;
  if (info != nullptr && path != nullptr && name != nullptr &&
      g_file_info_get_file_type(info) == G_FILE_TYPE_REGULAR) {
    const char* content_type = g_file_info_get_content_type(info);
    gchar* media_type =
        content_type != nullptr ? g_content_type_get_mime_type(content_type) : nullptr;
    described = transfer_file{name, media_type != nullptr ? media_type : "",
                              static_cast<std::uint64_t>(g_file_info_get_size(info)),
                              std::filesystem::path(path)};
    g_free(media_type);
  }
  g_free(name);
  g_free(path);
  if (info != nullptr) g_object_unref(info);
  g_object_unref(file);
  return described;
}

// What bridge.js needs to fetch each file and rebuild it as a File.
nlohmann::json describe_links(const std::vector<transfer_link>& links) {
  auto files = nlohmann::json::array();
  for (const auto& link : links) {
    files.push_back({{"url", link.url_path},
                     {"name", link.file->name},
                     {"type", link.file->media_type},
                     {"size", link.file->size}});
  }
  return files;
}

std::string to_script_literal(const nlohmann::json& value) {
  // ASCII-only output is also a valid JavaScript literal; bad UTF-8 in a name is replaced.
  return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

void deliver_drop(const transfer_context& target, int x, int y, GtkSelectionData* data) {
  gchar** uris = gtk_selection_data_get_uris(data);
  if (uris == nullptr) return;
  std::vector<transfer_file> files;
  for (gchar** uri = uris; *uri != nullptr; ++uri) {
    if (auto file = describe_local_file(*uri)) files.push_back(std::move(*file));
  }
  g_strfreev(uris);
  if (files.empty()) return;
  const auto links = target.store->add(std::move(files));
  const nlohmann::json drop = {{"x", x}, {"y", y}, {"files", describe_links(links)}};
  script_bridge::run_in_page(target.bridge->view(),
                             "window.__velmoraShell && window.__velmoraShell.deliverDrop(" +
                                 to_script_literal(drop) + ");");
}

// WebKit still runs its own drop afterwards; the page sees that one without files.
void on_drag_data_received(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData* data,
                           guint, guint, gpointer context) noexcept {
  try {
    deliver_drop(*static_cast<transfer_context*>(context), x, y, data);
  } catch (const std::exception& error) {
    g_warning("handing the dropped files to the page failed: %s", error.what());
  }
}

struct clipboard_request {
  transfer_context target;
  call_reply reply;
};

void on_clipboard_image(GtkClipboard*, GdkPixbuf* image, gpointer data) noexcept {
  const std::unique_ptr<clipboard_request> request(static_cast<clipboard_request*>(data));
  try {
    if (image == nullptr) {
      request->reply({true, "null"});
      return;
    }
    gchar* buffer = nullptr;
    gsize size = 0;
    if (!gdk_pixbuf_save_to_buffer(image, &buffer, &size, "png", nullptr, nullptr)) {
      request->reply({false, "the clipboard image cannot be encoded"});
      return;
    }
    std::string png(buffer, size);
    g_free(buffer);
    const auto links =
        request->target.store->add({transfer_file{"image.png", "image/png", size, std::move(png)}});
    request->reply({true, describe_links(links).dump()});
  } catch (const std::exception& error) {
    request->reply({false, error.what()});
  }
}

// bridge.js asks for the clipboard's image when a paste event reaches the page without one.
void on_shell_request(const transfer_context& target, std::string_view kind, call_reply reply) {
  if (kind != "clipboard-image") {
    reply({false, "unknown shell request"});
    return;
  }
  // GTK owns the request until the callback, which frees it.
  auto request = std::make_unique<clipboard_request>(clipboard_request{target, std::move(reply)});
  gtk_clipboard_request_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), on_clipboard_image,
                              request.release());
}

}  // namespace

void install_file_transfer(WebKitWebView* view, script_bridge& bridge, transfer_store& store) {
  auto* context = g_new(transfer_context, 1);
  *context = {&bridge, &store};
  g_object_set_data_full(G_OBJECT(view), "velmora-transfer-context", context, g_free);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), context);
  bridge.set_shell_request_handler([context](std::string_view kind, call_reply reply) {
    on_shell_request(*context, kind, std::move(reply));
  });
}

}  // namespace velmora::shell::gtk
