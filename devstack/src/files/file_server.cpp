#include "files/file_server.hpp"

// g++ 12 reports the deallocation of Asio's coroutine frames as mismatched when one coroutine
// awaits another here; it is a false positive of that compiler version.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <regex>

#include "files/placeholder_image.hpp"
#include "files/upload_receiver.hpp"
#include "net/http_session.hpp"
#include "net/http_util.hpp"

namespace velmora::devstack {
namespace {

constexpr std::chrono::seconds header_timeout{30};
// Requests other than uploads carry no body worth reading.
constexpr std::uint64_t small_body_limit = 64 * 1024;

// Types a browser would run or render as a document; they are offered as downloads.
bool is_active_content(const std::string& media_type) {
  return media_type.find("html") != std::string::npos ||
         media_type.find("xml") != std::string::npos ||
         media_type.find("javascript") != std::string::npos ||
         media_type.find("svg") != std::string::npos;
}

http_response refusal_response(http::status status, std::string_view message) {
  return json_response(status, json{{"success", false}, {"message", message}});
}

// The stored upload `id`, read from disk in pieces as the client takes them.
std::optional<http::response<http::file_body>> download(file_context& context,
                                                        const std::string& id) {
  // Ids are 128 random bits, so an address cannot be guessed or derived from another.
  static const std::regex upload_id("^[0-9a-f]{32}$");
  if (!std::regex_match(id, upload_id)) return std::nullopt;
  auto record = context.db.uploads.find(id);
  if (!record) return std::nullopt;
  http::response<http::file_body> response{http::status::ok, 11};
  beast::error_code error;
  response.body().open((context.upload_dir / id).c_str(), beast::file_mode::scan, error);
  if (error) return std::nullopt;
  response.set(http::field::server, "velmora-devstack");
  response.set(http::field::content_type, record->media_type);
  response.set(http::field::cache_control, "private, max-age=86400");
  response.set("X-Content-Type-Options", "nosniff");
  response.set("Content-Security-Policy", "sandbox; default-src 'none'");
  response.set(http::field::content_disposition,
               std::string(is_active_content(record->media_type) ? "attachment" : "inline") +
                   "; filename*=UTF-8''" + percent_encode(record->name));
  return response;
}

// `GET /placeholder/WxH` is grey; with `?random=N` it is the landscape picture N.
http_response placeholder(const std::string& size, std::string_view target) {
  auto query = query_parameters(target);
  auto pick = query.find("random");
  auto svg = pick == query.end() ? placeholder_svg(size) : placeholder_scene_svg(size, pick->second);
  if (svg) {
    auto response = make_response(http::status::ok, std::move(*svg), "image/svg+xml");
    response.set(http::field::cache_control, "max-age=86400");
    return response;
  }
  return make_response(http::status::bad_request,
                       "size must be WxH, each 1 to 2000; random, if given, 1 to 1000",
                       "text/plain");
}

bool is_upload(const http::request<http::empty_body>& request,
               const std::vector<std::string>& path) {
  return request.method() == http::verb::post && path.size() == 2 && path[0] == "file" &&
         path[1] == "upload";
}

// Writes one response, keep-alive as the request asked; false when the connection must end.
template <class Body>
asio::awaitable<bool> answer(beast::tcp_stream& stream, http::response<Body>& response,
                             const http::request<http::empty_body>& request) {
  response.version(request.version());
  response.keep_alive(request.keep_alive());
  response.prepare_payload();
  // Generous, so a slow link still completes a large file; memory stays bounded either way.
  stream.expires_after(std::chrono::minutes(10));
  auto [error, bytes] = co_await http::async_write(stream, response, use_tuple);
  co_return !error && response.keep_alive();
}

asio::awaitable<void> serve_requests(beast::tcp_stream& stream, file_context& context) {
  beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::empty_body> header_parser;
    header_parser.body_limit(context.limits.max_file_bytes + 64 * 1024);
    auto header = co_await read_request_header(stream, buffer, header_parser, header_timeout);
    if (header.is_closed) break;
    if (header.refusal) {
      co_await refuse_and_close(stream,
                                refusal_response(header.refusal->status, header.refusal->message));
      co_return;
    }
    auto start = std::chrono::steady_clock::now();
    http::request<http::empty_body> request = header_parser.get();
    auto path = path_segments(request.target());

    if (is_upload(request, path)) {
      auto outcome = co_await receive_upload(stream, buffer, header_parser, context);
      log_request(context.log, "files", request,
                  outcome.response ? outcome.response->result_int() : 0u, outcome.log_note, start);
      if (!outcome.response) break;
      if (!outcome.is_body_read) {
        co_await refuse_and_close(stream, std::move(*outcome.response));
        co_return;
      }
      if (!co_await answer(stream, *outcome.response, request)) break;
      continue;
    }

    http::request_parser<http::string_body> parser(std::move(header_parser));
    parser.body_limit(small_body_limit);
    stream.expires_after(header_timeout);
    auto [read_error, read_bytes] = co_await http::async_read(stream, buffer, parser, use_tuple);
    if (read_error) break;

    bool is_get = request.method() == http::verb::get;
    if (is_get && path.size() >= 2 && path.size() <= 3 && path[0] == "file") {
      if (auto file = download(context, path[1])) {
        log_request(context.log, "files", request, 200, {}, start);
        if (!co_await answer(stream, *file, request)) break;
        continue;
      }
    }
    auto response = is_get && path.size() == 2 && path[0] == "placeholder"
                        ? placeholder(path[1], request.target())
                        : make_response(http::status::not_found, "not found", "text/plain");
    log_request(context.log, "files", request, response.result_int(), {}, start);
    if (!co_await answer(stream, response, request)) break;
  }
}

}  // namespace

asio::awaitable<void> run_file_session(tcp::socket socket, file_context& context) {
  beast::tcp_stream stream(std::move(socket));
  try {
    co_await serve_requests(stream, context);
  } catch (const std::exception& error) {
    // A storage failure ends this connection only; the partial file is gone already.
    if (context.log) context.log->write("files", std::string("internal error: ") + error.what());
  }
  boost::system::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

}  // namespace velmora::devstack
