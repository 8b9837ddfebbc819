/*
 * Sends the image's descriptor and description to the page as one user message and logs how that
 * went. hand_over_pasted_image returns before the page has answered; on_reply comes later and only
 * writes warnings, so the caller learns of no failure.
 */
#include "shell/linux/pasted_image_handoff.hpp"

#include <gio/gunixfdlist.h>
#include <webkit2/webkit2.h>

#include "shell/linux/pasted_image_message.hpp"

namespace velmora::shell::gtk {
namespace {

void on_reply(GObject* source, GAsyncResult* result, gpointer) noexcept {
  GError* error = nullptr;
  WebKitUserMessage* reply =
      webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (reply == nullptr) {
    if (g_error_matches(error, WEBKIT_USER_MESSAGE_ERROR, WEBKIT_USER_MESSAGE_UNHANDLED_MESSAGE)) {
      g_warning("pasting the image failed: the web process has no velmora web extension");
    } else {
      g_warning("pasting the image failed: %s", error->message);
    }
    g_error_free(error);
    return;
  }
  GVariant* answer = webkit_user_message_get_parameters(reply);
  // The type is checked first because g_variant_get requires a value that matches its format
  // string.
  if (answer == nullptr ||
      !g_variant_is_of_type(answer, G_VARIANT_TYPE(pasted_image_message::reply))) {
    g_warning("pasting the image failed: the web process answered something else");
  } else {
    gboolean is_taken = FALSE;
    const char* reason = nullptr;
    // "&s" borrows the text from `answer`, which belongs to `reply`, so `reply` is released last.
    g_variant_get(answer, "(b&s)", &is_taken, &reason);
    if (!is_taken) g_warning("the page did not take the pasted image: %s", reason);
  }
  g_object_unref(reply);
}

}  // namespace

void hand_over_pasted_image(WebKitWebView* view, std::uint64_t paste_id,
                            const pasted_image& image) {
  GUnixFDList* descriptors = g_unix_fd_list_new();
  GError* error = nullptr;
  // The list keeps a duplicate: the memory stays ours until the image is dropped.
  if (g_unix_fd_list_append(descriptors, image.memory->descriptor(), &error) < 0) {
    g_warning("pasting the image failed: %s", error->message);
    g_error_free(error);
    g_object_unref(descriptors);
    return;
  }
  // The values go through varargs unconverted, so their types must match "(ttss)": two 64-bit
  // integers, then two strings. The new variant is floating and the message takes it over.
  GVariant* parameters =
      g_variant_new(pasted_image_message::parameters, webkit_web_view_get_page_id(view), paste_id,
                    image.file_name.c_str(), image.media_type.c_str());
  WebKitUserMessage* message =
      webkit_user_message_new_with_fd_list(pasted_image_message::name, parameters, descriptors);
  g_object_unref(descriptors);
  webkit_web_view_send_message_to_page(view, message, nullptr, on_reply, nullptr);
}

}  // namespace velmora::shell::gtk
