/*
 * Answers requests for the private scheme from staged uploads, the transfer store or the page
 * assets, chosen by path in that order. WebKit calls on_scheme_request, which runs serve and turns
 * a standard exception into a not-found answer. An asset body travels as a shared string wrapped
 * in GBytes, then a memory stream, then a response; each layer holds a reference to the one below,
 * so the helpers drop their own as soon as they have handed it on. The source registered with the
 * context is borrowed and read again at each request.
 */
#include "shell/linux/asset_scheme.hpp"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <exception>
#include <memory>
#include <string>

#include "shell/linux/upload_scheme.hpp"
#include "shell/private_origin.hpp"
#include "shell/upload_route.hpp"

namespace velmora::shell::gtk {
namespace {

constexpr const char* log_domain = "velmora";

void finish_not_found(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found");
  webkit_uri_scheme_request_finish_error(request, error);
  // Finishing the request does not take over the GError, so it is released here.
  g_error_free(error);
}

// Sends a 200 answer announcing `size` bytes. The response takes its own reference to `stream`;
// the caller still has to release the one it holds.
void finish_with_stream(WebKitURISchemeRequest* request, GInputStream* stream, gint64 size,
                        const char* media_type) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, media_type);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void finish_with_bytes(WebKitURISchemeRequest* request, GBytes* bytes, const char* media_type) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  finish_with_stream(request, stream, static_cast<gint64>(g_bytes_get_size(bytes)), media_type);
  g_object_unref(stream);
}

// The bytes keep the shared content alive until WebKit has read them; nothing is copied.
template <class Content>
GBytes* share_as_bytes(std::shared_ptr<const Content> content, const std::string& text) {
  // The GBytes will point straight into `text`, so `text` must be a string that `content` owns.
  // This heap-held shared_ptr is the owner that the free function deletes with the last GBytes
  // reference.
  auto owner = std::make_unique<std::shared_ptr<const Content>>(std::move(content));
  GBytes* bytes = g_bytes_new_with_free_func(
      text.data(), text.size(),
      [](gpointer data) noexcept { delete static_cast<std::shared_ptr<const Content>*>(data); },
      owner.get());
  // Given up only now that the GBytes is responsible for the deletion; otherwise the owner would
  // be deleted twice.
  owner.release();
  return bytes;
}

template <class Content>
void finish_with_content(WebKitURISchemeRequest* request, std::shared_ptr<const Content> body,
                         const std::string& text, const std::string& media_type) {
  GBytes* bytes = share_as_bytes(std::move(body), text);
  finish_with_bytes(request, bytes, media_type.c_str());
  g_bytes_unref(bytes);
}

// Only opens the file; WebKit reads the stream afterwards. The announced length is the recorded
// `file.size`, not one measured on the opened file.
void serve_transfer(WebKitURISchemeRequest* request, const transfer_file& file) {
  GFile* source = g_file_new_for_path(file.path.c_str());
  GError* error = nullptr;
  GFileInputStream* stream = g_file_read(source, nullptr, &error);
  g_object_unref(source);
  // A null stream means GIO has set `error`, so the request fails with the actual reason instead
  // of the generic not-found.
  if (stream == nullptr) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  finish_with_stream(request, G_INPUT_STREAM(stream), static_cast<gint64>(file.size),
                     file.media_type.c_str());
  g_object_unref(stream);
}

void serve(WebKitURISchemeRequest* request, const asset_scheme_source& source) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // Checked before the path is looked at: a URL that is refused here gets not-found whatever its
  // path.
  if (!is_private_url(uri != nullptr ? uri : "")) {
    finish_not_found(request);
    return;
  }
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  const std::string_view path = raw_path != nullptr ? raw_path : "/";
  // When there is no staging, an upload path gets no special treatment and goes on to the checks
  // below.
  if (path.starts_with(upload_path_prefix) && source.staging != nullptr) {
    serve_upload(request, *source.staging, *source.bridge_token);
    return;
  }
  // A transfer path is settled here either way; an unknown one never reaches the asset lookup.
  if (path.starts_with(transfer_path_prefix)) {
    if (const auto* file = source.transfers->find(path)) {
      serve_transfer(request, *file);
    } else {
      finish_not_found(request);
    }
    return;
  }
  auto asset = assets::resolve_request_path(source.page_assets, path, [](std::string_view line) {
    // A string_view need not end in a null byte, so its length is passed as the precision.
    g_log(log_domain, G_LOG_LEVEL_DEBUG, "%.*s", static_cast<int>(line.size()), line.data());
  });
  if (!asset) {
    finish_not_found(request);
    return;
  }
  auto body = std::make_shared<const std::string>(std::move(asset->body));
  // Taken before `body` is moved from. Moving the shared_ptr leaves the string where it is, so the
  // reference holds as long as the GBytes owner does.
  const std::string& text = *body;
  finish_with_content(request, std::move(body), text, std::string(asset->media_type));
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) noexcept {
  try {
    serve(request, *static_cast<const asset_scheme_source*>(data));
  } catch (const std::exception& error) {
    g_warning("serving %s failed: %s", webkit_uri_scheme_request_get_uri(request), error.what());
    finish_not_found(request);
  }
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const asset_scheme_source& source) {
  const std::string scheme(private_scheme);
  // WebKit keeps the bare pointer and, with no destroy function, never frees it. The const_cast
  // only satisfies the gpointer parameter; the handler reads the source as const again.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_scheme_request,
                                         const_cast<asset_scheme_source*>(&source), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace velmora::shell::gtk
