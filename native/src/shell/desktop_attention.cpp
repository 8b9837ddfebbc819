#include "shell/desktop_attention.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "shell/shell_requests.hpp"
#include "velmora/common/json_nesting.hpp"

namespace velmora::shell {
namespace {

// bridge.js sends strings of at most a few thousand characters; anything far larger did not
// come from it and is not parsed.
constexpr std::size_t argument_limit = 64 * 1024;
constexpr std::size_t argument_depth_limit = 4;
constexpr std::string_view ellipsis = "…";

// The length of the UTF-8 sequence that `lead` starts; 1 for a stray continuation byte, so
// the walk below always moves on (the JSON parser has already refused invalid UTF-8).
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

bool is_control(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

std::optional<nlohmann::json> parse_argument(std::string_view argument) {
  if (argument.size() > argument_limit ||
      common::is_nested_deeper_than(argument, argument_depth_limit)) {
    return std::nullopt;
  }
  auto parsed = nlohmann::json::parse(argument, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

const std::string* string_member(const nlohmann::json& record, const char* name) {
  const auto member = record.find(name);
  return member != record.end() && member->is_string() ? &member->get_ref<const std::string&>()
                                                       : nullptr;
}

bool is_tag(const std::string& tag) {
  return !tag.empty() && tag.size() <= notification_tag_limit &&
         std::ranges::none_of(tag,
                              [](char c) { return is_control(static_cast<unsigned char>(c)); });
}

}  // namespace

std::string window_title_for(std::string_view base_title, std::uint64_t unread) {
  if (unread == 0) return std::string(base_title);
  return "(" + std::to_string(unread) + ") " + std::string(base_title);
}

std::string notification_text(std::string_view text, std::size_t limit, bool keeps_line_breaks) {
  std::string kept;
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = std::min(sequence_length(byte), text.size() - at);
    const bool is_dropped = is_control(byte) && byte != '\n' && byte != '\t';
    if (!is_dropped) {
      if (characters == limit) {
        // One character too many: the last one kept gives way to the ellipsis.
        std::size_t last = kept.size();
        while (last > 0 && (static_cast<unsigned char>(kept[last - 1]) & 0xC0) == 0x80) --last;
        kept.resize(last > 0 ? last - 1 : 0);
        return kept + std::string(ellipsis);
      }
      if (byte == '\n' || byte == '\t') {
        kept += byte == '\n' && keeps_line_breaks ? '\n' : ' ';
      } else {
        kept.append(text.substr(at, length));
      }
      ++characters;
    }
    at += length;
  }
  return kept;
}

std::string escaped_body_markup(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

desktop_attention::desktop_attention(attention_backend& backend, std::string base_title,
                                     page_script run_in_page, debug_log log)
    : backend_(backend),
      base_title_(std::move(base_title)),
      run_in_page_(std::move(run_in_page)),
      log_(std::move(log)) {}

bool desktop_attention::take(std::string_view kind, std::string_view argument) {
  if (kind == shell_requests::notify) {
    notify(argument);
  } else if (kind == shell_requests::withdraw_notification) {
    withdraw(argument);
  } else if (kind == shell_requests::set_unread_count) {
    set_unread_count(argument);
  } else {
    return false;
  }
  return true;
}

void desktop_attention::notify(std::string_view argument) {
  const auto record = parse_argument(argument);
  const std::string* tag = record && record->is_object() ? string_member(*record, "tag") : nullptr;
  const std::string* title = tag != nullptr ? string_member(*record, "title") : nullptr;
  const std::string* body = title != nullptr ? string_member(*record, "body") : nullptr;
  if (body == nullptr || !is_tag(*tag)) {
    log_("notify: ignored; it takes {tag, title, body}, three strings, and a short tag");
    return;
  }
  desktop_notification shown{*tag, notification_text(*title, notification_title_limit, false),
                             notification_text(*body, notification_body_limit, true)};
  if (shown.title.empty()) {
    log_("notify: ignored; the title is empty");
    return;
  }
  forget(shown.tag);
  if (live_tags_.size() == live_notification_limit) {
    backend_.withdraw_notification(live_tags_.front());
    live_tags_.pop_front();
  }
  live_tags_.push_back(shown.tag);
  backend_.show_notification(shown);
}

void desktop_attention::withdraw(std::string_view argument) {
  const auto tag = parse_argument(argument);
  if (!tag || !tag->is_string()) {
    log_("withdrawNotification: ignored; it takes the tag, a string");
    return;
  }
  const auto& text = tag->get_ref<const std::string&>();
  if (std::ranges::find(live_tags_, text) == live_tags_.end()) return;
  forget(text);
  backend_.withdraw_notification(text);
}

void desktop_attention::set_unread_count(std::string_view argument) {
  const auto count = parse_argument(argument);
  if (!count || !count->is_number_unsigned()) {
    log_("setUnreadCount: ignored; it takes a whole number of at least 0");
    return;
  }
  const auto unread = count->get<std::uint64_t>();
  // The page may report the same total on every change of its lists.
  if (unread_ == unread) return;
  unread_ = unread;
  backend_.set_window_title(window_title_for(base_title_, unread));
  backend_.set_launcher_count(unread);
}

void desktop_attention::activate(std::string_view tag) {
  if (std::ranges::find(live_tags_, tag) == live_tags_.end()) {
    log_("notification activation ignored: its tag is not on the desktop");
    return;
  }
  // The desktop removes a notification once it is clicked.
  forget(tag);
  backend_.raise_window();
  // Escaped to ASCII: the statement is JavaScript, and the tag came from the page.
  const std::string literal = nlohmann::json(std::string(tag)).dump(-1, ' ', true);
  run_in_page_("window.__velmoraShell && window.__velmoraShell.deliverNotificationActivation(" +
               literal + ");");
}

void desktop_attention::forget(std::string_view tag) {
  if (const auto live = std::ranges::find(live_tags_, tag); live != live_tags_.end()) {
    live_tags_.erase(live);
  }
}

}  // namespace velmora::shell
