#include "shell/linux/file_transfer.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/linux/clipboard_image.hpp"
#include "shell/linux/content_reply.hpp"
#include "shell/linux/screenshot_portal.hpp"
#include "shell/shell_requests.hpp"

namespace velmora::shell::gtk {
namespace {

struct transfer_context {
  script_bridge* bridge;
  transfer_store* store;
  // Paste keys pressed and not yet handled; handled one after the other, so that the shell
  // never runs two clipboard transfers at once either.
  int queued_pastes;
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
  const std::string drop = "{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
                           ",\"files\":" + describe_links(links) + "}";
  script_bridge::run_in_page(
      target.bridge->view(),
      "window.__velmoraShell && window.__velmoraShell.deliverDrop(" + drop + ");");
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

// Answers with the page's description of `file` served from `store`, or null without one.
void reply_with_file(transfer_store& store, std::optional<transfer_file> file,
                     const call_reply& reply) {
  if (!file) {
    reply({true, "null"});
    return;
  }
  std::vector<transfer_file> files;
  files.push_back(std::move(*file));
  reply({true, describe_links(store.add(std::move(files)))});
}

// A slice of a file held in memory, which the page names as JSON {url, offset}.
void reply_with_content(const transfer_store& store, std::string_view argument, call_reply reply) {
  const auto slice = nlohmann::json::parse(argument, nullptr, false);
  const bool is_well_formed = slice.is_object() && slice.contains("url") &&
                              slice["url"].is_string() && slice.contains("offset") &&
                              slice["offset"].is_number_unsigned();
  const transfer_file* file =
      is_well_formed ? store.find(slice["url"].get_ref<const std::string&>()) : nullptr;
  const auto* content =
      file != nullptr ? std::get_if<std::shared_ptr<const std::string>>(&file->content) : nullptr;
  if (content == nullptr) {
    reply({false, "no such file"});
    return;
  }
  reply_with_base64(*content, slice["offset"].get<std::size_t>(),
                    shell_requests::transfer_slice_size, std::move(reply));
}

// Requests that bridge.js makes of the shell for the page: the clipboard's image when a paste
// reaches the page without one, a screenshot taken through the desktop, and the content of
// a file held in memory.
void on_shell_request(const transfer_context& target, std::string_view kind,
                      std::string_view argument, call_reply reply) {
  auto answer = [store = target.store, reply](std::optional<transfer_file> file) {
    reply_with_file(*store, std::move(file), reply);
  };
  if (kind == shell_requests::clipboard_image) {
    read_clipboard_image(std::move(answer));
  } else if (kind == shell_requests::screenshot) {
    take_screenshot(target.bridge->view(), std::move(answer));
  } else {
    reply_with_content(*target.store, argument, std::move(reply));
  }
}

// WebKitGTK's paste bindings.
bool is_paste_shortcut(const GdkEventKey& key) {
  const auto modifiers = key.state & gtk_accelerator_get_default_mod_mask();
  const guint keyval = gdk_keyval_to_lower(key.keyval);
  return (modifiers == GDK_CONTROL_MASK && keyval == GDK_KEY_v) ||
         (modifiers == GDK_SHIFT_MASK && (keyval == GDK_KEY_Insert || keyval == GDK_KEY_KP_Insert));
}

void deliver_paste(const transfer_context& target, std::optional<transfer_file> image) {
  WebKitWebView* view = target.bridge->view();
  if (!image) {
    webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_PASTE);
    return;
  }
  std::vector<transfer_file> files;
  files.push_back(std::move(*image));
  const auto links = target.store->add(std::move(files));
  script_bridge::run_in_page(view, "window.__velmoraShell && window.__velmoraShell.deliverPaste(" +
                                       describe_links(links) + ");");
}

// An image on the clipboard becomes one paste event carrying it; anything else goes to
// WebKit's own paste, as if the keys had reached it.
void paste_clipboard(transfer_context* target) {
  read_clipboard_image([target](std::optional<transfer_file> image) {
    try {
      deliver_paste(*target, std::move(image));
    } catch (const std::exception& error) {
      g_warning("pasting the clipboard failed: %s", error.what());
    }
    if (--target->queued_pastes > 0) paste_clipboard(target);
  });
}

// WebKit's own paste asks the clipboard owner several small questions while it runs. Asked
// during a large image's transfer (which comes in increments), they confuse simple owners:
// xclip serves one transfer at a time and drops other requests, so WebKit waited 30 s for an
// answer and the page froze. So the shell takes the paste keys itself and reads the image
// with nothing else asking.
gboolean on_key_press(GtkWidget*, GdkEventKey* key, gpointer context) noexcept {
  if (!is_paste_shortcut(*key)) return FALSE;
  auto* target = static_cast<transfer_context*>(context);
  if (++target->queued_pastes > 1) return TRUE;
  try {
    paste_clipboard(target);
  } catch (const std::exception& error) {
    g_warning("pasting the clipboard failed: %s", error.what());
    target->queued_pastes = 0;
  }
  return TRUE;
}

}  // namespace

void install_file_transfer(WebKitWebView* view, script_bridge& bridge, transfer_store& store) {
  auto* context = g_new(transfer_context, 1);
  *context = {&bridge, &store, 0};
  g_object_set_data_full(G_OBJECT(view), "velmora-transfer-context", context, g_free);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), context);
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_key_press), context);
  const auto handler = [context](std::string_view kind, std::string_view argument,
                                 call_reply reply) {
    on_shell_request(*context, kind, argument, std::move(reply));
  };
  for (const auto kind : {shell_requests::clipboard_image, shell_requests::screenshot,
                          shell_requests::transfer_content}) {
    bridge.handle_shell_request(kind, handler);
  }
}

}  // namespace velmora::shell::gtk
