/*
 * Carries one HTTP request through a curl easy handle and reports its outcome once. create checks
 * the request, builds the object and sets the handle's options; while the transfer runs, curl
 * calls the static callbacks with the object's address, and they collect head and body in
 * response_, pass on upload progress and stop a cancelled call. finish then turns curl's result
 * code and the collected state into a response, a response with a reading error, or a plain
 * failure. The object must stay alive and in place until the handle is done, since curl holds
 * pointers into it.
 */
#include "network/http_transfer.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>
#include <utility>
#include <variant>

namespace velmora::network {
namespace {

// Redirects are followed up to this many hops; curl's own default has no bound.
constexpr long max_redirects = 10;
// Set for the first URL and for redirect targets alike, so a Location with another scheme, such as
// ftp, ends the transfer with an error.
constexpr const char* allowed_protocols = "http,https";

// Decides for method and header names: `X-Id` passes, while `X Id` and `X:Id` fail. The unsigned
// parameter matters, as std::isalnum is undefined for negative values.
bool is_token_byte(unsigned char byte) {
  if (std::isalnum(byte)) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(byte)) !=
         std::string_view::npos;
}

// A header value may hold tab, visible ASCII and bytes above 127; nothing that could end the
// line (CR, LF), cut it (NUL) or hide in it (other control bytes).
bool is_header_value_byte(unsigned char byte) {
  return byte == '\t' || (byte >= 0x20 && byte != 0x7f);
}

// Bytes above 127 pass, so a URL with unescaped UTF-8 is accepted; a space must come as %20.
bool is_url_byte(unsigned char byte) { return byte > 0x20 && byte != 0x7f; }

std::expected<void, std::string> check_request(const http_request& request) {
  if (request.method.empty() ||
      !std::all_of(request.method.begin(), request.method.end(), is_token_byte)) {
    return std::unexpected("invalid method text");
  }
  if (request.url.empty() || !std::all_of(request.url.begin(), request.url.end(), is_url_byte)) {
    return std::unexpected("invalid URL: empty, or holds white space or control bytes");
  }
  for (const header_field& field : request.headers) {
    if (field.name.empty() || !std::all_of(field.name.begin(), field.name.end(), is_token_byte)) {
      return std::unexpected("invalid header name: " + json_quoted(field.name));
    }
    if (!std::all_of(field.value.begin(), field.value.end(), is_header_value_byte)) {
      // The name has passed the token check by now and can stand unquoted; the value stays out of
      // the message, which names only the field.
      return std::unexpected("invalid header value for " + field.name + ": holds control bytes");
    }
  }
  return {};
}

// The result is a view into the argument and must not outlive it. A bare CR LF comes back empty,
// which is how take_header_line spots the end of a head.
std::string_view trim(std::string_view text) {
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

std::string lower_case(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// Only the field's name is lowered here, so `lower_name` must be lower case already or nothing
// matches.
bool has_header(const std::vector<header_field>& headers, std::string_view lower_name) {
  return std::any_of(headers.begin(), headers.end(), [&](const header_field& field) {
    return lower_case(field.name) == lower_name;
  });
}

// curl drops a header given as "Name:" with an empty value; "Name;" sends it empty.
std::string header_line(const header_field& field) {
  if (trim(field.value).empty()) return field.name + ";";
  return field.name + ": " + field.value;
}

}  // namespace

// easy_init may return null; create tests for that, as the constructor cannot report it. The
// deleters point into the loaded libcurl, which must therefore stay loaded until the transfer is
// destroyed.
http_transfer::http_transfer(const curl_functions& curl, http_request request,
                             http_completion on_done)
    : curl_(curl),
      request_(std::move(request)),
      on_done_(std::move(on_done)),
      easy_(curl.easy_init(), {curl.easy_cleanup}),
      header_lines_(nullptr, {curl.slist_free_all}),
      mime_(nullptr, {curl.mime_free}) {}

http_transfer::~http_transfer() = default;

std::expected<std::unique_ptr<http_transfer>, std::string> http_transfer::create(
    const curl_functions& curl, http_request request, http_completion on_done) {
  // When create fails, `on_done` is never called: the returned text is the caller's only word of
  // the failure. A refused request costs no curl handle.
  if (auto checked = check_request(request); !checked) return std::unexpected(checked.error());
  std::unique_ptr<http_transfer> transfer(
      new http_transfer(curl, std::move(request), std::move(on_done)));
  if (!transfer->easy_) return std::unexpected("could not create an HTTP client");
  if (auto configured = transfer->configure(); !configured)
    return std::unexpected(configured.error());
  return transfer;
}

std::expected<void, std::string> http_transfer::configure() {
  CURL* easy = easy_.get();
  std::vector<std::string> lines;
  for (const header_field& field : request_.headers) {
    // A form's Content-Type is curl's: only it knows the boundary.
    if (request_.form && lower_case(field.name) == "content-type") continue;
    lines.push_back(header_line(field));
  }
  // A body-less POST gets no curl-made form Content-Type; no request waits for 100-continue.
  if (request_.method == "POST" && !request_.body && !request_.form &&
      !has_header(request_.headers, "content-type")) {
    lines.emplace_back("Content-Type:");
  }
  if (!has_header(request_.headers, "expect")) lines.emplace_back("Expect:");
  for (const std::string& line : lines) {
    curl_slist* grown = curl_.slist_append(header_lines_.get(), line.c_str());
    // On null the old list is still intact and stays with header_lines_, which frees it.
    if (grown == nullptr) return std::unexpected("out of memory while building the request");
    // slist_append returns the head of the same list once there is one. Without the release, reset
    // would free the very nodes `grown` points to.
    header_lines_.release();
    header_lines_.reset(grown);
  }

  // Failures gather in is_ok and are tested once at the end, so a new option must be joined with
  // &= as well.
  bool is_ok = curl_.easy_setopt(easy, CURLOPT_URL, request_.url.c_str()) == CURLE_OK;
  is_ok &= curl_.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, allowed_protocols) == CURLE_OK;
  is_ok &= curl_.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, allowed_protocols) == CURLE_OK;
  is_ok &= curl_.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
  is_ok &= curl_.easy_setopt(easy, CURLOPT_MAXREDIRS, max_redirects) == CURLE_OK;
  // Each call is its own client: no connection is shared with another call.
  is_ok &= curl_.easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L) == CURLE_OK;
  is_ok &= curl_.easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L) == CURLE_OK;
  // Keeps curl from using signals, which would act on the whole process although the transfer runs
  // on one thread of it.
  is_ok &= curl_.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  // Abandoning a transfer (the window closed) must not wait for its name lookup to end:
  // without this, libcurl 7.88 joins the resolver thread when the handle is removed.
  is_ok &= curl_.easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK;
  is_ok &= curl_.easy_setopt(easy, CURLOPT_HTTPHEADER, header_lines_.get()) == CURLE_OK;
  is_ok &= curl_.easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text_.data()) == CURLE_OK;
  is_ok &= curl_.easy_setopt(easy, CURLOPT_HEADERFUNCTION, &http_transfer::on_header) == CURLE_OK;
  is_ok &= curl_.easy_setopt(easy, CURLOPT_HEADERDATA, this) == CURLE_OK;
  is_ok &= curl_.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &http_transfer::on_body) == CURLE_OK;
  is_ok &= curl_.easy_setopt(easy, CURLOPT_WRITEDATA, this) == CURLE_OK;
  // curl calls on_progress only with this off. It is needed even without a progress listener,
  // because the cancel flag is read there.
  is_ok &= curl_.easy_setopt(easy, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
  is_ok &=
      curl_.easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &http_transfer::on_progress) == CURLE_OK;
  is_ok &= curl_.easy_setopt(easy, CURLOPT_XFERINFODATA, this) == CURLE_OK;

  if (request_.method == "GET") {
    is_ok &= curl_.easy_setopt(easy, CURLOPT_HTTPGET, 1L) == CURLE_OK;
  } else if (request_.method == "POST") {
    // POST stays a method curl knows, so a 301/302/303 turns it into GET as browsers do.
    is_ok &= curl_.easy_setopt(easy, CURLOPT_POST, 1L) == CURLE_OK;
  } else {
    // Replaces only the method word. A PUT with a body is set up below as curl's POST and goes out
    // under the name PUT.
    is_ok &= curl_.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request_.method.c_str()) == CURLE_OK;
  }
  if (request_.form) {
    if (auto attached = attach_form(); !attached) return attached;
  } else if (request_.body || request_.method == "POST") {
    // A POST without a body gets an empty one of size 0; with no data set, curl would ask its read
    // callback, by default standard input.
    const char* body = request_.body ? request_.body->c_str() : "";
    const auto body_size = static_cast<curl_off_t>(request_.body ? request_.body->size() : 0);
    // The explicit size keeps a body with NUL bytes whole; curl would otherwise measure it with
    // strlen.
    is_ok &= curl_.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, body_size) == CURLE_OK;
    // curl keeps this pointer and does not copy the bytes, so request_.body must not change or go
    // away before the transfer ends.
    is_ok &= curl_.easy_setopt(easy, CURLOPT_POSTFIELDS, body) == CURLE_OK;
  }
  if (!is_ok) return std::unexpected("could not set up the HTTP client");
  return {};
}

std::expected<void, std::string> http_transfer::attach_form() {
  // mime_ owns the form and the parts added to it, so an early return leaks nothing. curl only
  // borrows it through CURLOPT_MIMEPOST, so it must last as long as the transfer.
  mime_.reset(curl_.mime_init(easy_.get()));
  if (!mime_) return std::unexpected("out of memory while building the form");
  for (const form_part& part : *request_.form) {
    curl_mimepart* added = curl_.mime_addpart(mime_.get());
    if (added == nullptr || curl_.mime_name(added, part.name.c_str()) != CURLE_OK) {
      return std::unexpected("out of memory while building the form");
    }
    if (const auto* text = std::get_if<std::string>(&part.value)) {
      if (curl_.mime_data(added, text->data(), text->size()) != CURLE_OK) {
        return std::unexpected("out of memory while building the form");
      }
      continue;
    }
    // Streamed from the staged file while the request goes out; never read whole.
    const auto& file = std::get<form_file>(part.value);
    // The order matters: mime_filedata also sets the sent file name to the last part of the path,
    // and mime_filename then replaces it with the name from the request.
    if (curl_.mime_filedata(added, file.content.path().c_str()) != CURLE_OK ||
        curl_.mime_filename(added, file.filename.c_str()) != CURLE_OK ||
        curl_.mime_type(added, file.media_type.c_str()) != CURLE_OK) {
      return std::unexpected("the staged file of field " + json_quoted(part.name) +
                             " cannot be read");
    }
  }
  if (curl_.easy_setopt(easy_.get(), CURLOPT_MIMEPOST, mime_.get()) != CURLE_OK) {
    return std::unexpected("could not set up the HTTP client");
  }
  return {};
}

int http_transfer::on_progress(void* self, curl_off_t, curl_off_t, curl_off_t upload_total,
                               curl_off_t uploaded) noexcept {
  auto* transfer = static_cast<http_transfer*>(self);
  // Asked before the listener and the totals are looked at, so a call without an upload can be
  // cancelled too.
  if (is_cancelled(transfer->request_.cancelled)) {
    return 1;  // curl ends the transfer with CURLE_ABORTED_BY_CALLBACK
  }
  // The total is 0 when nothing is uploaded or its size is not known; no share could be worked out
  // from it.
  if (!transfer->request_.on_progress || upload_total <= 0 || uploaded < 0) return 0;
  const auto sent = static_cast<std::uint64_t>(uploaded);
  const auto total = static_cast<std::uint64_t>(upload_total);
  try {
    if (transfer->progress_.should_report(sent, total, progress_throttle::clock::now())) {
      transfer->request_.on_progress(sent, total);
    }
  } catch (...) {
    // A lost progress event costs the page a bar update, not the upload.
  }
  return 0;
}

// Exceptions must not cross curl's C code, so they are caught here. Returning anything but the
// byte count makes curl give up.
std::size_t http_transfer::on_header(char* data, std::size_t size, std::size_t count,
                                     void* self) noexcept {
  try {
    static_cast<http_transfer*>(self)->take_header_line(std::string_view(data, size * count));
    return size * count;
  } catch (...) {
    return 0;  // out of memory: curl ends the transfer with an error
  }
}

std::size_t http_transfer::on_body(char* data, std::size_t size, std::size_t count,
                                   void* self) noexcept {
  try {
    auto* transfer = static_cast<http_transfer*>(self);
    std::string& body = transfer->response_.body;
    // Checked before appending, so the body never grows past the limit: exactly max_body_bytes is
    // accepted, one byte more is not. Content-Length plays no part here.
    if (body.size() + size * count > max_body_bytes) {
      transfer->is_body_too_large_ = true;
      return 0;  // curl ends the transfer; finish() reports it as a reading failure
    }
    body.append(data, size * count);
    return size * count;
  } catch (...) {
    return 0;
  }
}

void http_transfer::take_header_line(std::string_view line) {
  if (line.starts_with("HTTP/")) {
    // A new response (an interim one, or the next hop of a redirect) replaces the last.
    response_.head = {};
    is_head_complete_ = false;
    const std::string_view status_line = trim(line);
    const auto code_start = status_line.find(' ');
    // The status stays 0, so the blank line does not complete the head, and finish reports a
    // failure.
    if (code_start == std::string_view::npos) return;
    // For `HTTP/1.1 200 OK` the rest is `200 OK`: three digits give 200, and the text from offset
    // 4 gives `OK`. `HTTP/2 200` leaves the reason empty.
    const std::string_view rest = status_line.substr(code_start + 1);
    std::from_chars(rest.data(), rest.data() + std::min<std::size_t>(rest.size(), 3),
                    response_.head.status);
    if (rest.size() > 4) response_.head.reason = std::string(trim(rest.substr(4)));
    return;
  }
  if (is_head_complete_) return;  // trailers after a chunked body are not response headers
  if (trim(line).empty()) {
    // An interim head such as 100 stays incomplete, so a connection lost right after it does not
    // pass for a response.
    is_head_complete_ = response_.head.status >= 200;
    return;
  }
  // Only the first colon splits: `Date: 10:30` gives `date` and `10:30`. Names are stored in lower
  // case, and later lookups compare them exactly.
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return;
  header_field& field = response_.head.fields.emplace_back(header_field{
      lower_case(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))});
  // A body of known size is read into one buffer instead of growing by doubling.
  std::size_t announced = 0;
  const auto [end, error] =
      std::from_chars(field.value.data(), field.value.data() + field.value.size(), announced);
  // The announced size is only a hint from the server; the bound keeps a huge number from
  // reserving memory.
  if (field.name == "content-length" && error == std::errc{} && announced <= max_body_bytes) {
    response_.body.reserve(announced);
  }
}

bool http_transfer::is_followed_redirect() const {
  const long status = response_.head.status;
  // 304 answers a conditional request and leads nowhere, so it counts as a final response.
  if (status < 300 || status >= 400 || status == 304) return false;
  return std::any_of(response_.head.fields.begin(), response_.head.fields.end(),
                     [](const header_field& field) { return field.name == "location"; });
}

std::string http_transfer::failure_text(CURLcode code) const {
  // Comes first because curl's own text would speak only of a failed write.
  if (is_body_too_large_) {
    return "response body larger than " + std::to_string(max_body_bytes) + " bytes";
  }
  if (error_text_[0] != '\0') return error_text_.data();
  return curl_.easy_strerror(code);
}

// Call once, after curl has ended the transfer, as response_ is moved out. A 200 whose connection
// breaks in mid-body keeps its head and gets a reading_error. A 302 whose next host cannot be
// reached is a plain failure: the complete head belongs to the redirect, not to the answer that
// was asked for.
void http_transfer::finish(CURLcode code) {
  const std::string error_text = failure_text(code);
  if (code == CURLE_OK && is_head_complete_) {
    on_done_(std::move(response_));
  } else if (is_head_complete_ && !is_followed_redirect()) {
    response_.reading_error = error_text;
    on_done_(std::move(response_));
  } else {
    on_done_(
        std::unexpected(code == CURLE_OK ? std::string("incomplete response head") : error_text));
  }
}

}  // namespace velmora::network
