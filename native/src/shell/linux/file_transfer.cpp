#include "shell/linux/file_transfer.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/linux/clipboard_offer.hpp"
#include "shell/linux/clipboard_paste.hpp"
#include "shell/linux/pasted_image_handoff.hpp"
#include "shell/linux/screenshot_portal.hpp"
#include "shell/shell_requests.hpp"

namespace velmora::shell::gtk {
namespace {

struct transfer_context {
  script_bridge* bridge;
  transfer_store* store;
  clipboard_offer clipboard;
  // Pastes asked for and not yet handled, the one running included.
  int queued_pastes = 0;
  // The id of the latest image handed to the page.
  std::uint64_t last_paste_id = 0;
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

void deliver_paste(transfer_context& target, shell_paste pasted) {
  WebKitWebView* view = target.bridge->view();
  if (const auto* image = std::get_if<pasted_image>(&pasted)) {
    hand_over_pasted_image(view, ++target.last_paste_id, *image);
  } else if (const auto* text = std::get_if<std::string>(&pasted)) {
    // ASCII JSON: also a valid JavaScript string literal.
    script_bridge::run_in_page(view,
                               "window.__velmoraShell && window.__velmoraShell.deliverPastedText(" +
                                   nlohmann::json(*text).dump(-1, ' ', true) + ");");
  } else {
    webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_PASTE);
  }
}

// An image on the clipboard becomes one paste event carrying it, and so does text that WebKit
// cannot read itself (see choose_paste_route); anything else goes to WebKit's own paste. Pastes
// asked for while one runs are handled one after the other, so that the shell never runs two
// clipboard transfers at once either.
//
// WebKit's own paste asks the clipboard owner several small questions while it runs. Asked
// during a large image's transfer (which comes in increments), they confuse simple owners:
// xclip serves one transfer at a time and drops other requests, so WebKit waited 30 s for an
// answer and the page froze. So every paste the user asks for (the paste keys, which bridge.js
// takes over once the page has seen them, and the context menu) comes here, and the image is
// read with nothing else asking.
void run_queued_pastes(transfer_context* target) {
  read_clipboard_paste({[target](shell_paste pasted) { deliver_paste(*target, std::move(pasted)); },
                        [target] {
                          if (--target->queued_pastes > 0) run_queued_pastes(target);
                        }});
}

void paste_clipboard(transfer_context* target) {
  if (++target->queued_pastes > 1) return;
  try {
    run_queued_pastes(target);
  } catch (const std::exception& error) {
    g_warning("pasting the clipboard failed: %s", error.what());
    target->queued_pastes = 0;
  }
}

// Requests that bridge.js makes of the shell for the page: a paste the user asked for with the
// keys, and a screenshot taken through the desktop.
void on_shell_request(transfer_context* target, std::string_view kind, call_reply reply) {
  if (kind == shell_requests::paste) {
    paste_clipboard(target);
    reply({true, "null"});
  } else if (kind == shell_requests::screenshot) {
    take_screenshot(target->bridge->view(),
                    [store = target->store, reply](std::optional<transfer_file> file) {
                      reply_with_file(*store, std::move(file), reply);
                    });
  } else {
    reply({false, "unknown shell request"});
  }
}

void on_paste_activated(GSimpleAction*, GVariant*, gpointer context) noexcept {
  try {
    paste_clipboard(static_cast<transfer_context*>(context));
  } catch (const std::exception& error) {
    g_warning("pasting the clipboard failed: %s", error.what());
  }
}

// WebKit's label for its own Paste item, in the user's language.
std::string paste_label(WebKitContextMenuItem* item) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkAction* action = webkit_context_menu_item_get_action(item);
  const char* label = action != nullptr ? gtk_action_get_label(action) : nullptr;
  G_GNUC_END_IGNORE_DEPRECATIONS
  return label != nullptr ? label : "_Paste";
}

// When the shell pastes what the clipboard offers, the context menu's Paste takes the same path
// as the paste keys: WebKit's own would ask the owner for an image while the shell reads it,
// and would find no text the shell can read.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                         gpointer context) noexcept {
  try {
    if (static_cast<transfer_context*>(context)->clipboard.route() == paste_route::webkit) {
      return FALSE;
    }
    guint position = 0;
    for (GList* entry = webkit_context_menu_get_items(menu); entry != nullptr;
         entry = entry->next, ++position) {
      auto* item = WEBKIT_CONTEXT_MENU_ITEM(entry->data);
      if (webkit_context_menu_item_get_stock_action(item) != WEBKIT_CONTEXT_MENU_ACTION_PASTE) {
        continue;
      }
      GSimpleAction* action = g_simple_action_new("velmora-paste", nullptr);
      g_signal_connect(action, "activate", G_CALLBACK(on_paste_activated), context);
      WebKitContextMenuItem* replacement = webkit_context_menu_item_new_from_gaction(
          G_ACTION(action), paste_label(item).c_str(), nullptr);
      g_object_unref(action);  // the item holds it now
      webkit_context_menu_remove(menu, item);
      webkit_context_menu_insert(menu, replacement, static_cast<gint>(position));
      break;
    }
  } catch (const std::exception& error) {
    g_warning("preparing the context menu failed: %s", error.what());
  }
  return FALSE;
}

std::string_view route_name(paste_route route) {
  switch (route) {
    case paste_route::image:
      return "image";
    case paste_route::x11_text:
      return "text";
    case paste_route::webkit:
      break;
  }
  return "webkit";
}

void tell_clipboard_offer(WebKitWebView* view, paste_route route) {
  script_bridge::run_in_page(view,
                             "window.__velmoraShell && "
                             "window.__velmoraShell.setClipboardOffer('" +
                                 std::string(route_name(route)) + "');");
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer context) noexcept {
  if (event != WEBKIT_LOAD_FINISHED) return;
  try {
    tell_clipboard_offer(view, static_cast<transfer_context*>(context)->clipboard.route());
  } catch (const std::exception& error) {
    g_warning("telling the page about the clipboard failed: %s", error.what());
  }
}

}  // namespace

void install_file_transfer(WebKitWebView* view, script_bridge& bridge, transfer_store& store) {
  // bridge.js routes the paste keys by what the clipboard offers: told whenever that changes
  // and whenever a page has loaded.
  auto* context = new transfer_context{&bridge, &store, clipboard_offer([view](paste_route route) {
                                         tell_clipboard_offer(view, route);
                                       })};
  g_object_set_data_full(
      G_OBJECT(view), "velmora-transfer-context", context,
      [](gpointer data) noexcept { delete static_cast<transfer_context*>(data); });
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), context);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), context);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), context);
  const auto handler = [context](script_bridge::shell_request request) {
    on_shell_request(context, request.kind, std::move(request.reply));
  };
  for (const auto kind : {shell_requests::paste, shell_requests::screenshot}) {
    bridge.handle_shell_request(kind, handler);
  }
}

}  // namespace velmora::shell::gtk
