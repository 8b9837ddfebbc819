/*
 * Receives an uploaded form over HTTP and turns its file part into a stored file, a database
 * record and an address. `receive_upload` checks the session and the declared length, then reads
 * the body in pieces and feeds them to a `multipart_reader`, whose handlers pass part headers and
 * data to an `upload_sink`. The sink enforces the exact limits and writes to a `partial_file`.
 * `keep` may run only after the form's `finish` has succeeded, because it makes the file
 * permanent. Returning earlier destroys the sink, which removes the temporary file and gives back
 * the bytes counted in the context's `bytes_in_flight`.
 */
#include "files/upload_receiver.hpp"

// g++ 12 reports the deallocation of Asio's coroutine frames as mismatched when one coroutine
// awaits another here; it is a false positive of that compiler version.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <optional>
#include <regex>
#include <vector>

#include "common/clock.hpp"
#include "common/random.hpp"
#include "files/multipart.hpp"
#include "files/partial_file.hpp"
#include "net/http_util.hpp"
#include "security/session_cookie.hpp"

namespace velmora::devstack {
namespace {

// The form's own framing around the file part.
constexpr std::uint64_t form_overhead_bytes = 64 * 1024;
constexpr std::size_t read_piece_bytes = 64 * 1024;
// Free space is checked again after this much is written, so parallel uploads cannot together
// run the disk below the floor.
constexpr std::uint64_t space_check_interval = 1024 * 1024;
constexpr int refused = 400;

// A media type of the form type/subtype; anything else is served as plain bytes.
std::string safe_media_type(std::string_view declared) {
  static const std::regex media_type(
      "^[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]{0,63}/"
      "[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]{0,126}$");
  // Drops parameters and the spaces before them, which the pattern would refuse: "text/html ;
  // charset=utf-8" becomes "text/html".
  std::string type(declared.substr(0, declared.find(';')));
  while (!type.empty() && type.back() == ' ') type.pop_back();
  if (!std::regex_match(type, media_type)) return "application/octet-stream";
  return type;
}

// Cleans the client's file name for the record and the address: "a/b\c.png" becomes "abc.png", and
// a name with nothing left becomes "file". The name on disk is the random id, so this text does
// not choose a path.
std::string printable_name(std::string_view name) {
  std::string cleaned;
  for (char c : name.substr(0, 255)) {
    if (static_cast<unsigned char>(c) >= 0x20 && c != '/' && c != '\\' && c != 0x7f) cleaned += c;
  }
  return cleaned.empty() ? "file" : cleaned;
}

// Rounds down to whole mebibytes: 1572864 bytes read as "1 MiB".
std::string mebibytes(std::uint64_t bytes) {
  return std::to_string(bytes / (1024 * 1024)) + " MiB";
}

// The user's share of the quota while their upload is received; released however it ends.
class in_flight_bytes {
 public:
  in_flight_bytes(file_context& context, std::string user_id)
      : context_(context), user_id_(std::move(user_id)) {}
  // A copy would subtract the same bytes a second time when destroyed.
  in_flight_bytes(const in_flight_bytes&) = delete;
  in_flight_bytes& operator=(const in_flight_bytes&) = delete;
  ~in_flight_bytes() {
    auto found = context_.bytes_in_flight.find(user_id_);
    if (found == context_.bytes_in_flight.end()) return;
    // Takes off only what this upload added, since other uploads of the same user share the entry.
    // The entry goes when its count reaches zero, so the map does not keep users who have nothing
    // in flight.
    found->second -= counted_;
    if (found->second == 0) context_.bytes_in_flight.erase(found);
  }
  void add(std::uint64_t bytes) {
    context_.bytes_in_flight[user_id_] += bytes;
    counted_ += bytes;
  }

 private:
  file_context& context_;
  std::string user_id_;
  std::uint64_t counted_ = 0;
};

// What the form's parts write: the first `file` part goes to the partial file; other parts
// (such as a `userId`, which the session replaces) are read past.
class upload_sink {
 public:
  upload_sink(file_context& context, const std::string& user_id, std::uint64_t earlier_bytes)
      : context_(context), in_flight_(context, user_id), earlier_bytes_(earlier_bytes) {}

  result<void> on_part(const form_part_header& part) {
    // Decided anew for each part. Once `file_` is set, a second `file` part is ignored like any
    // other field, and `on_data` drops its bytes.
    is_receiving_file_ = part.name == "file" && !file_;
    if (!is_receiving_file_) return {};
    id_ = random_hex(16);
    // The temporary file lies in the same directory as the final one, so the rename in `keep`
    // stays within one file system.
    auto created =
        partial_file::create(context_.upload_dir / (std::string(partial_upload_prefix) + id_));
    if (!created) return std::unexpected(created.error());
    file_.emplace(std::move(*created));
    header_ = part;
    // Checks before the first byte is written, as the check in `on_data` runs only when an
    // interval boundary is crossed. On failure the file just created is removed along with the
    // sink.
    return check_space();
  }

  result<void> on_data(std::string_view bytes) {
    if (!is_receiving_file_) return {};
    const auto& limits = context_.limits;
    // Every check comes before the write, so a piece that would pass a limit is refused whole. A
    // file of exactly the limit is accepted.
    if (size_ + bytes.size() > limits.max_file_bytes) {
      return fail(refused, "the file is over the " + mebibytes(limits.max_file_bytes) + " limit");
    }
    if (earlier_bytes_ + size_ + bytes.size() > limits.quota_bytes_per_user) {
      return fail(refused, "your uploads would exceed your quota of " +
                               mebibytes(limits.quota_bytes_per_user));
    }
    // True when this piece crosses a multiple of the interval: going from 1000000 to 1065536 bytes
    // changes the quotient from 0 to 1, so the space is checked.
    if ((size_ + bytes.size()) / space_check_interval != size_ / space_check_interval) {
      if (auto space = check_space(); !space) return space;
    }
    if (auto written = file_->write(bytes); !written) return written;
    // Counted only after a successful write, so `size_` matches the bytes handed to the file and
    // can be recorded as its size.
    size_ += bytes.size();
    in_flight_.add(bytes.size());
    return {};
  }

  // Renames the file to its stored name and records it; the upload's address.
  result<std::string> keep(const std::string& user_id) {
    if (!file_) return fail(refused, "the form has no file field");
    auto final_path = context_.upload_dir / id_;
    if (auto kept = file_->keep_as(final_path); !kept) return std::unexpected(kept.error());
    upload_record record{id_,
                         user_id,
                         printable_name(header_.filename.value_or("file")),
                         safe_media_type(header_.media_type),
                         static_cast<std::int64_t>(size_),
                         now_ms()};
    // After `keep_as` the partial file no longer deletes anything, so a failed insert must remove
    // the renamed file here or it would stay on disk without a record.
    try {
      context_.db.uploads.insert(record);
    } catch (...) {
      std::error_code ignored;
      std::filesystem::remove(final_path, ignored);
      throw;
    }
    return context_.base_url + "/file/" + record.id + "/" + percent_encode(record.name);
  }

  std::uint64_t size() const { return size_; }

 private:
  result<void> check_space() const {
    std::error_code error;
    auto space = std::filesystem::space(context_.upload_dir, error);
    // Failing to read the free space counts as too little space, so the upload is refused rather
    // than continued blindly.
    if (error || space.available < context_.limits.min_free_bytes) {
      return fail(refused, "the server is low on disk space; uploads are paused");
    }
    return {};
  }

  file_context& context_;
  in_flight_bytes in_flight_;
  std::uint64_t earlier_bytes_;
  std::optional<partial_file> file_;
  form_part_header header_;
  std::string id_;
  std::uint64_t size_ = 0;
  bool is_receiving_file_ = false;
};

// Uses one message for both the client's answer and the log note. `is_body_read` must be true only
// when the parser has reached the end of the body.
upload_outcome refusal(std::string_view message, bool is_body_read) {
  return upload_outcome{upload_failure(message), "rejected: " + std::string(message), is_body_read};
}

}  // namespace

// Failures are answered with HTTP status 200, so a client has to look at `success`. The error
// codes carried by the results are not sent; only their messages are.
http_response upload_failure(std::string_view message) {
  return json_response(http::status::ok, json{{"success", false}, {"message", message}});
}

asio::awaitable<upload_outcome> receive_upload(
    beast::tcp_stream& stream, beast::flat_buffer& buffer,
    http::request_parser<http::empty_body>& header_parser, file_context& context) {
  // Everything that can be decided from the header is, before a byte of the body is read.
  auto user_id = signed_in_user(context.db, header_parser.get());
  if (!user_id) co_return refusal("sign in first: uploads need the session cookie", false);
  const auto& limits = context.limits;
  auto earlier_bytes = static_cast<std::uint64_t>(context.db.uploads.total_size_of(*user_id));
  // Adds what the user's other running uploads have written so far. This is read before the sink
  // below counts anything, so the upload's own bytes are not included twice.
  if (auto in_flight = context.bytes_in_flight.find(*user_id);
      in_flight != context.bytes_in_flight.end()) {
    earlier_bytes += in_flight->second;
  }
  // A chunked request has no length to check here; for it the limits apply while the body is read.
  if (auto length = header_parser.content_length()) {
    // The length covers the whole form, not just the file, so the allowance lets a file of exactly
    // the limit through with its boundaries and headers. The exact comparison is made in
    // `on_data`.
    if (*length > limits.max_file_bytes + form_overhead_bytes) {
      co_return refusal("the file is over the " + mebibytes(limits.max_file_bytes) + " limit",
                        false);
    }
    if (earlier_bytes + *length > limits.quota_bytes_per_user + form_overhead_bytes) {
      co_return refusal(
          "your uploads would exceed your quota of " + mebibytes(limits.quota_bytes_per_user),
          false);
    }
  }

  // Copied out before the next line moves the header parser, and its fields, into the body parser.
  auto content_type = std::string(header_parser.get()[http::field::content_type]);
  http::request_parser<http::buffer_body> parser(std::move(header_parser));
  // Replaces Beast's default limit for request bodies, which is 1 MiB.
  parser.body_limit(limits.max_file_bytes + form_overhead_bytes);
  // Declared before `form`, whose handlers refer to it. It lives until the coroutine ends, so its
  // in-flight bytes are still counted when `keep` inserts the record, leaving no gap in which they
  // count nowhere.
  upload_sink sink(context, *user_id, earlier_bytes);
  multipart_reader form(content_type,
                        {[&](const form_part_header& part) { return sink.on_part(part); },
                         [&](std::string_view bytes) { return sink.on_data(bytes); }});
  std::vector<char> piece(read_piece_bytes);
  while (!parser.is_done()) {
    // The parser advances its data pointer and reduces its size as it fills the piece, so both are
    // reset before every read.
    parser.get().body().data = piece.data();
    parser.get().body().size = piece.size();
    // The deadline is renewed for each read, so a large upload may take longer than 30 seconds in
    // total.
    stream.expires_after(std::chrono::seconds(30));
    auto [error, bytes] = co_await http::async_read(stream, buffer, parser, use_tuple);
    if (error == http::error::body_limit) {
      co_return refusal("the file is over the " + mebibytes(limits.max_file_bytes) + " limit",
                        false);
    }
    // `need_buffer` only reports that the piece is full, so its bytes are processed and the loop
    // goes on.
    if (error && error != http::error::need_buffer) {
      // The client went away or stalled: nobody is left to answer; the partial file goes.
      co_return upload_outcome{std::nullopt, "abandoned: " + error.message(), false};
    }
    // The body's size now holds the unused room: with 1536 of 65536 bytes left, 64000 were
    // received.
    auto received = piece.size() - parser.get().body().size;
    if (auto fed = form.feed(std::string_view(piece.data(), received)); !fed) {
      co_return refusal(fed.error().message, false);
    }
  }
  // The HTTP body can end correctly while the form inside is cut short, so this must pass before
  // the file is kept. The body has been read to its end here, hence true in this refusal and the
  // next.
  if (auto closed = form.finish(); !closed) co_return refusal(closed.error().message, true);
  auto url = sink.keep(*user_id);
  if (!url) co_return refusal(url.error().message, true);
  auto response = json_response(http::status::ok, json{{"success", true}, {"url", *url}});
  response.keep_alive(parser.get().keep_alive());
  co_return upload_outcome{std::move(response), "stored " + std::to_string(sink.size()) + " bytes",
                           true};
}

}  // namespace velmora::devstack
