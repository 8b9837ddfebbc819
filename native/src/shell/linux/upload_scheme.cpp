/*
 * Turns one request of the page's upload scheme into a call on the staging store and a JSON
 * answer. serve_upload parses the route first, so the store is not touched by a request whose
 * route is refused. Creating and discarding are answered at once; a piece with a body is spliced
 * into its file by GIO and answered from the completion callback. Each begin_piece that succeeds
 * is paired with a finish_piece, also when the copy fails.
 */
#include "shell/linux/upload_scheme.hpp"

#include <gio/gunixoutputstream.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "shell/upload_route.hpp"

namespace velmora::shell::gtk {
namespace {

constexpr int status_ok = 200;
constexpr int status_refused = 400;

void answer(WebKitURISchemeRequest* request, int status, const nlohmann::json& body) {
  // The replace handler turns invalid UTF-8, say from a system message, into U+FFFD where dump
  // would otherwise throw. The text lives on the heap because WebKit reads it after this function
  // has returned.
  auto text = std::make_unique<std::string>(
      body.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
  const auto size = static_cast<gint64>(text->size());
  GBytes* bytes = g_bytes_new_with_free_func(
      text->data(), text->size(),
      [](gpointer data) noexcept { delete static_cast<std::string*>(data); }, text.get());
  // From here the GBytes owns the string and deletes it with its last reference, so the unique_ptr
  // must let go or it would be freed twice.
  text.release();
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, "application/json");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void refuse(WebKitURISchemeRequest* request, const std::string& reason) {
  answer(request, status_refused, {{"error", reason}});
}

std::string_view header_value(WebKitURISchemeRequest* request, std::string_view name) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (headers == nullptr) return {};
  // The name is copied because a string_view need not end in a null byte, which libsoup requires.
  // The returned view points into the request's headers, so it must not outlive them; a missing
  // header reads as empty.
  const char* value = soup_message_headers_get_one(headers, std::string(name).c_str());
  return value != nullptr ? value : "";
}

// One piece on its way from WebKit's body stream into the staged file.
struct piece_copy {
  // Holds a reference taken in append_piece and dropped at the end of on_piece_copied.
  WebKitURISchemeRequest* request;
  // Not owned: the staging store has to outlive each copy in flight.
  upload_staging* staging;
  std::string handle;
};

void on_piece_copied(GObject* target, GAsyncResult* outcome, gpointer data) noexcept {
  const std::unique_ptr<piece_copy> copy(static_cast<piece_copy*>(data));
  GError* error = nullptr;
  const gssize written = g_output_stream_splice_finish(G_OUTPUT_STREAM(target), outcome, &error);
  try {
    // A failed splice yields -1, which as an unsigned size would be 18446744073709551615, so it is
    // passed as 0 bytes with the success flag false. An empty body that was read without error
    // passes 0 and true.
    const auto finished = copy->staging->finish_piece(
        copy->handle, written > 0 ? static_cast<std::uint64_t>(written) : 0, written >= 0);
    if (finished) {
      answer(copy->request, status_ok, {{"size", *finished}});
    } else {
      refuse(copy->request,
             error != nullptr ? finished.error() + ": " + error->message : finished.error());
    }
  } catch (const std::exception& failed) {
    // An exception must not leave a noexcept callback called from C, as that would end the
    // process.
    g_warning("staging a piece failed: %s", failed.what());
  }
  if (error != nullptr) g_error_free(error);
  g_object_unref(copy->request);
}

void append_piece(WebKitURISchemeRequest* request, upload_staging& staging,
                  const upload_route& route) {
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  const std::expected<int, std::string> file = staging.begin_piece(route.handle, route.offset);
  if (!file) {
    // The body stream is a reference of our own, so this early return has to drop it too.
    if (body != nullptr) g_object_unref(body);
    refuse(request, file.error());
    return;
  }
  if (body == nullptr) {  // an empty piece
    // No stream takes over the descriptor on this path, so it is closed by hand before the piece
    // is finished.
    close(*file);
    const auto finished = staging.finish_piece(route.handle, 0, true);
    if (finished) {
      answer(request, status_ok, {{"size", *finished}});
    } else {
      refuse(request, finished.error());
    }
    return;
  }
  // TRUE hands the descriptor to the stream, which closes it. With the splice flags below that
  // happens before the callback runs, so finish_piece finds the file already closed.
  GOutputStream* target = g_unix_output_stream_new(*file, TRUE);
  auto copy = std::make_unique<piece_copy>(
      piece_copy{WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), &staging, route.handle});
  g_output_stream_splice_async(
      target, body,
      static_cast<GOutputStreamSpliceFlags>(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE |
                                            G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
      G_PRIORITY_DEFAULT, nullptr, on_piece_copied, copy.release());
  // The running splice keeps its own references to both streams, so ours can go now.
  g_object_unref(target);
  g_object_unref(body);
}

}  // namespace

void serve_upload(WebKitURISchemeRequest* request, upload_staging& staging,
                  std::string_view bridge_token) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A missing method, path or header becomes an empty string, which leaves the parser to judge it
  // along with the token.
  const std::expected<upload_route, std::string> route = parse_upload_route(
      {method != nullptr ? method : "", path != nullptr ? path : "",
       header_value(request, upload_token_header), header_value(request, upload_offset_header)},
      bridge_token);
  if (!route) {
    refuse(request, route.error());
    return;
  }
  switch (route->kind) {
    case upload_route::action::create: {
      const std::expected<std::string, std::string> handle = staging.create();
      if (handle) {
        answer(request, status_ok, {{"handle", *handle}});
      } else {
        refuse(request, handle.error());
      }
      return;
    }
    case upload_route::action::discard:
      staging.discard(route->handle);
      // An explicit object prints as {}, where a default json value would print as null.
      answer(request, status_ok, nlohmann::json::object());
      return;
    case upload_route::action::append:
      append_piece(request, staging, *route);
      return;
  }
}

}  // namespace velmora::shell::gtk
