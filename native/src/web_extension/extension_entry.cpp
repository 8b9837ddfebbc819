// The velmora web extension, loaded by WebKit into the window's web process.
#include <webkit2/webkit-web-extension.h>

#include "web_extension/paste_receiver.hpp"
#include "web_extension/start_up_heap.hpp"

// Called by WebKit with what the shell passed: the bridge token, as a string.
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* user_data) {
  using namespace velmora::web_extension;
  release_start_up_heap(extension);
  auto* data = const_cast<GVariant*>(user_data);
  if (data == nullptr || !g_variant_is_of_type(data, G_VARIANT_TYPE_STRING)) {
    g_warning("the velmora web extension got no bridge token; pasted images will not arrive");
    return;
  }
  // Lives as long as the web process.
  auto* token = g_strdup(g_variant_get_string(data, nullptr));
  g_object_set_data_full(G_OBJECT(extension), "velmora-bridge-token", token, g_free);
  install_paste_receiver(extension, token);
}
