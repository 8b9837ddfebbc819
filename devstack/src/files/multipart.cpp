/*
 * Splits a multipart form into parts as its bytes arrive, without holding a whole part's data in
 * memory. Each feed appends to pending_ and runs a state machine: preamble, delimiter, headers,
 * data, then back to the delimiter until the closing one. The handlers get on_part before that
 * part's data, which may come in several on_data calls. After the last feed, finish tells whether
 * the closing delimiter was seen.
 */
#include "files/multipart.hpp"

#include <velmora/common/text.hpp>

namespace velmora::devstack {
namespace {

constexpr int bad_form = 400;
constexpr std::size_t max_part_header_bytes = 16 * 1024;
// RFC 2046 allows 70 characters of boundary; the rest is slack for a preamble line.
constexpr std::size_t max_boundary_line = 76;

// The value of `name=` in a header such as `form-data; name="file"; filename="a.png"`.
std::optional<std::string> header_parameter(std::string_view header, std::string_view name) {
  // Only the search uses the lowered copy; the value is cut from the original and keeps its case.
  auto lowered = common::ascii_lower(header);
  std::string key = std::string(name) + "=";
  std::size_t at = 0;
  while ((at = lowered.find(key, at)) != std::string::npos) {
    // Searching for "name=" also hits the tail of "filename=". That hit follows an "e" rather than
    // a space or semicolon, so it is skipped.
    bool is_start = at == 0 || lowered[at - 1] == ';' || lowered[at - 1] == ' ';
    if (!is_start) {
      at += key.size();
      continue;
    }
    auto value = header.substr(at + key.size());
    if (!value.empty() && value.front() == '"') {
      auto close = value.find('"', 1);
      if (close == std::string_view::npos) return std::nullopt;
      return std::string(value.substr(1, close - 1));
    }
    return std::string(common::trim(value.substr(0, value.find(';'))));
  }
  return std::nullopt;
}

form_part_header parse_part_header(std::string_view headers) {
  form_part_header part;
  while (!headers.empty()) {
    auto line_end = headers.find("\r\n");
    auto line = headers.substr(0, line_end);
    auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      auto name = common::ascii_lower(common::trim(line.substr(0, colon)));
      auto value = common::trim(line.substr(colon + 1));
      if (name == "content-disposition") {
        part.name = header_parameter(value, "name").value_or("");
        part.filename = header_parameter(value, "filename");
      } else if (name == "content-type") {
        part.media_type = std::string(value);
      }
    }
    if (line_end == std::string_view::npos) break;
    headers.remove_prefix(line_end + 2);
  }
  return part;
}

}  // namespace

multipart_reader::multipart_reader(std::string_view content_type, handlers on)
    : on_(std::move(on)) {
  // Without a usable boundary parameter delimiter_ stays empty, which tells read_preamble to take
  // it from the body.
  if (auto boundary = header_parameter(content_type, "boundary"); boundary && !boundary->empty()) {
    delimiter_ = "--" + *boundary;
  }
}

result<void> multipart_reader::feed(std::string_view bytes) {
  if (state_ == state::done) return {};  // the epilogue is ignored
  pending_.append(bytes);
  return step();
}

result<void> multipart_reader::finish() const {
  if (state_ == state::done) return {};
  if (delimiter_.empty() && state_ == state::preamble)
    return fail(bad_form, "the form has no boundary");
  return fail(bad_form, "the form is not closed");
}

result<void> multipart_reader::step() {
  // Each reader consumes what it can and reports whether it moved to another state.
  for (;;) {
    // One feed may hold several small parts, so the loop goes on as long as the state changes. An
    // unchanged state means the reader has used all it can for now.
    auto before = state_;
    result<void> outcome;
    switch (state_) {
      case state::preamble:
        outcome = read_preamble();
        break;
      case state::after_delimiter:
        outcome = read_after_delimiter();
        break;
      case state::headers:
        outcome = read_headers();
        break;
      case state::data:
        outcome = read_data();
        break;
      case state::done:
        return {};
    }
    if (!outcome) return outcome;
    if (state_ == before) return {};  // waiting for more bytes
  }
}

result<void> multipart_reader::read_preamble() {
  if (delimiter_.empty()) {
    // No boundary parameter: the body's first line is the delimiter.
    auto line_end = pending_.find("\r\n");
    if (line_end == std::string::npos) {
      if (pending_.size() > max_boundary_line) return fail(bad_form, "the form has no boundary");
      return {};
    }
    // A bare "--" is refused because it would leave the boundary itself empty. The line is kept
    // with its dashes, in the same form the constructor builds.
    if (!pending_.starts_with("--") || line_end <= 2 || line_end > max_boundary_line) {
      return fail(bad_form, "the form has no boundary");
    }
    delimiter_ = pending_.substr(0, line_end);
  }
  auto at = pending_.find(delimiter_);
  if (at == std::string::npos) {
    // Bounds what is buffered while no delimiter has turned up.
    if (pending_.size() > max_part_header_bytes) return fail(bad_form, "the form is empty");
    return {};
  }
  pending_.erase(0, at + delimiter_.size());
  state_ = state::after_delimiter;
  return {};
}

result<void> multipart_reader::read_after_delimiter() {
  // Two bytes are needed to tell the closing "--" from the line break before another part.
  if (pending_.size() < 2) return {};
  if (pending_.starts_with("--")) {
    state_ = state::done;
    pending_.clear();
    return {};
  }
  if (!pending_.starts_with("\r\n")) return fail(bad_form, "malformed form delimiter");
  pending_.erase(0, 2);
  state_ = state::headers;
  return {};
}

result<void> multipart_reader::read_headers() {
  auto end = pending_.find("\r\n\r\n");
  if (end == std::string::npos) {
    if (pending_.size() > max_part_header_bytes) return fail(bad_form, "malformed form part");
    return {};
  }
  // A part without header lines starts with the blank line at once.
  auto part = parse_part_header(std::string_view(pending_).substr(0, end));
  pending_.erase(0, end + 4);
  // A refusal by the handler ends the feed with the handler's own failure, before any of the
  // part's data is delivered.
  if (auto accepted = on_.on_part(part); !accepted) return accepted;
  state_ = state::data;
  return {};
}

result<void> multipart_reader::read_data() {
  // The line break before a delimiter belongs to the delimiter, so it is matched here and not
  // passed on as data.
  const std::string marker = "\r\n" + delimiter_;
  auto at = pending_.find(marker);
  if (at != std::string::npos) {
    // The view points into pending_, which is erased right after, so the handler must use or copy
    // the bytes before it returns. It is empty when the marker comes first.
    if (auto taken = on_.on_data(std::string_view(pending_).substr(0, at)); !taken) return taken;
    pending_.erase(0, at + marker.size());
    state_ = state::after_delimiter;
    return {};
  }
  // Everything but a possible start of the marker is data.
  if (pending_.size() >= marker.size()) {
    // A marker split across two feeds can have at most all but one of its bytes here. With a
    // 7-byte marker and 10 bytes pending, 4 are passed on and 6 wait for the next feed.
    auto safe = pending_.size() - (marker.size() - 1);
    if (auto taken = on_.on_data(std::string_view(pending_).substr(0, safe)); !taken) return taken;
    pending_.erase(0, safe);
  }
  return {};
}

}  // namespace velmora::devstack
