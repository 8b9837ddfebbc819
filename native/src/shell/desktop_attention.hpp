#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/attention_backend.hpp"

namespace velmora::shell {

// Longest texts a notification shows, in characters (code points); longer ones are cut and end
// with "…". Notification bubbles show a few lines at most.
inline constexpr std::size_t notification_title_limit = 100;
inline constexpr std::size_t notification_body_limit = 280;
// Longest tag, in bytes; the page's tags are short conversation keys.
inline constexpr std::size_t notification_tag_limit = 256;
// Notifications kept on the desktop at once; a new one beyond this withdraws the oldest.
inline constexpr std::size_t live_notification_limit = 64;

// The window title for `unread` unread messages: "(3) velmora", or the base title for none.
std::string window_title_for(std::string_view base_title, std::uint64_t unread);

// `text` (UTF-8) as one notification text: at most `limit` code points, cut with "…";
// control characters dropped, except line breaks where `keeps_line_breaks` (a title becomes
// one line: its breaks turn into spaces).
std::string notification_text(std::string_view text, std::size_t limit, bool keeps_line_breaks);

// Plain text for a notification server that reads its body as markup: the three characters
// that markup gives meaning to outside attributes become entities.
std::string escaped_body_markup(std::string_view text);

// The platform-neutral half of the page's attention calls (bridge.js `notify`,
// `withdrawNotification` and `setUnreadCount`): checks and caps their arguments, keeps the title
// and the badge in step with the unread total, remembers which notifications are on the desktop
// and carries a click on one of them back to the page. Bad arguments are ignored with a debug
// line; nothing throws towards the page. Thread: main.
class desktop_attention {
 public:
  // Runs a statement in the page; for the activation event.
  using page_script = std::function<void(const std::string& statement)>;
  using debug_log = std::function<void(std::string_view line)>;

  desktop_attention(attention_backend& backend, std::string base_title, page_script run_in_page,
                    debug_log log);

  // Takes one attention request of bridge.js (`kind` one of shell_requests' attention kinds,
  // `argument` its JSON). False when `kind` is not an attention request.
  bool take(std::string_view kind, std::string_view argument);

  // The user clicked the notification tagged `tag`: the window comes to the front and the page
  // hears `velmora:notification-activated`. A tag that is not on the desktop (withdrawn, or
  // never shown by this run) is ignored, so no other program can steer the page with made-up
  // tags.
  void activate(std::string_view tag);

 private:
  void notify(std::string_view argument);
  void withdraw(std::string_view argument);
  void set_unread_count(std::string_view argument);
  void forget(std::string_view tag);

  attention_backend& backend_;
  std::string base_title_;
  page_script run_in_page_;
  debug_log log_;
  // Tags on the desktop, oldest first.
  std::deque<std::string> live_tags_;
  std::optional<std::uint64_t> unread_;
};

}  // namespace velmora::shell
