#include "files/file_server.hpp"

#include <fstream>
#include <regex>

#include "common/clock.hpp"
#include "common/random.hpp"
#include "files/multipart.hpp"
#include "files/placeholder_image.hpp"
#include "net/http_util.hpp"

namespace velmora::devstack {
namespace {

http_response upload_failure(std::string_view message) {
  return json_response(http::status::ok, json{{"success", false}, {"message", message}});
}

// A media type of the form type/subtype; anything else is served as plain bytes.
std::string safe_media_type(std::string_view declared) {
  static const std::regex media_type(
      "^[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]{0,63}/"
      "[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]{0,126}$");
  std::string type(declared.substr(0, declared.find(';')));
  while (!type.empty() && type.back() == ' ') type.pop_back();
  if (!std::regex_match(type, media_type)) return "application/octet-stream";
  return type;
}

// Types a browser would run or render as a document; they are offered as downloads.
bool is_active_content(const std::string& media_type) {
  return media_type.find("html") != std::string::npos ||
         media_type.find("xml") != std::string::npos ||
         media_type.find("javascript") != std::string::npos ||
         media_type.find("svg") != std::string::npos;
}

std::string printable_name(std::string_view name) {
  std::string cleaned;
  for (char c : name.substr(0, 255)) {
    if (static_cast<unsigned char>(c) >= 0x20 && c != '/' && c != '\\' && c != 0x7f) cleaned += c;
  }
  return cleaned.empty() ? "file" : cleaned;
}

handled_response upload(file_context& context, const http_request& request) {
  auto content_type = request[http::field::content_type];
  auto parts = parse_multipart(content_type, request.body());
  if (!parts) return {upload_failure(parts.error().message), "rejected"};
  const form_part* file = nullptr;
  const form_part* user = nullptr;
  for (const auto& part : *parts) {
    if (part.name == "file" && !file) file = &part;
    if (part.name == "userId" && !user) user = &part;
  }
  if (!file) return {upload_failure("the form has no file field"), "rejected"};
  if (!user || user->data.empty())
    return {upload_failure("the form has no userId field"), "rejected"};
  if (file->data.size() > max_upload_bytes) {
    return {upload_failure("the file is over the 20 MiB limit"), "rejected"};
  }

  upload_record record{random_hex(16),
                       std::string(user->data.substr(0, 128)),
                       printable_name(file->filename.value_or("file")),
                       safe_media_type(file->media_type),
                       static_cast<std::int64_t>(file->data.size()),
                       now_ms()};
  // The stored name is the random id alone, so no sent name can reach another path.
  auto path = context.upload_dir / record.id;
  {
    std::ofstream out(path, std::ios::binary);
    out.write(file->data.data(), static_cast<std::streamsize>(file->data.size()));
    if (!out.flush()) return {upload_failure("the file could not be stored"), "disk"};
  }
  context.db.uploads.insert(record);
  auto url = context.base_url + "/file/" + record.id + "/" + percent_encode(record.name);
  return {json_response(http::status::ok, json{{"success", true}, {"url", url}}),
          "stored " + std::to_string(record.size) + " bytes"};
}

handled_response download(file_context& context, const std::string& id) {
  static const std::regex upload_id("^[0-9a-f]{32}$");
  auto not_found = [] {
    return handled_response{make_response(http::status::not_found, "no such file", "text/plain"),
                            {}};
  };
  if (!std::regex_match(id, upload_id)) return not_found();
  auto record = context.db.uploads.find(id);
  if (!record) return not_found();
  std::ifstream in(context.upload_dir / id, std::ios::binary);
  if (!in) return not_found();
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto response = make_response(http::status::ok, std::move(bytes), record->media_type);
  response.set(http::field::cache_control, "private, max-age=86400");
  response.set("X-Content-Type-Options", "nosniff");
  response.set("Content-Security-Policy", "sandbox; default-src 'none'");
  response.set(http::field::content_disposition,
               std::string(is_active_content(record->media_type) ? "attachment" : "inline") +
                   "; filename*=UTF-8''" + percent_encode(record->name));
  return {std::move(response), {}};
}

}  // namespace

http_response upload_too_large() { return upload_failure("the file is over the 20 MiB limit"); }

handled_response handle_file_request(file_context& context, http_request& request) {
  try {
    auto path = path_segments(request.target());
    auto method = request.method();
    if (path.size() == 2 && path[0] == "file" && path[1] == "upload" &&
        method == http::verb::post) {
      return upload(context, request);
    }
    if (method == http::verb::get && path.size() >= 2 && path.size() <= 3 && path[0] == "file") {
      return download(context, path[1]);
    }
    if (method == http::verb::get && path.size() == 2 && path[0] == "placeholder") {
      if (auto svg = placeholder_svg(path[1])) {
        auto response = make_response(http::status::ok, std::move(*svg), "image/svg+xml");
        response.set(http::field::cache_control, "max-age=86400");
        return {std::move(response), {}};
      }
      return {make_response(http::status::bad_request, "size must be WxH, each 1 to 2000",
                            "text/plain"),
              {}};
    }
    return {make_response(http::status::not_found, "not found", "text/plain"), {}};
  } catch (const std::exception& error) {
    return {json_response(http::status::internal_server_error,
                          json{{"success", false}, {"message", "internal error"}}),
            error.what()};
  }
}

}  // namespace velmora::devstack
