#pragma once

#include <cstddef>
#include <string_view>

// What bridge.js may ask of the shell itself, beside the product commands.
namespace velmora::shell::shell_requests {

// The user asked to paste (the paste keys, which the page saw and did not cancel): the shell
// hands the clipboard's image or text to the page as one paste event, or runs WebKit's own
// paste when there is none after all. Answered with null at once.
inline constexpr std::string_view paste = "paste";
// A screenshot the user takes through the desktop; answered with the page's description of
// the file (see describe_links) or null.
inline constexpr std::string_view screenshot = "screenshot";
// A link the user chose to download. Argument: JSON {url, name}, an http(s) URL and the name
// the page offers; answered once the file is complete with {name} (the file name it was saved
// under in the user's Downloads folder), or refused with JSON {reason, detail} (see
// download_order.hpp). Progress goes to the call's onProgress; the page's abort cancels it.
inline constexpr std::string_view download = "download";
// The user asked to see a saved download. Argument: its file name in the Downloads folder, as
// a JSON string; answered with null once the file manager (or the folder) was opened, or
// refused with the reason.
inline constexpr std::string_view show_download = "show-download";

// The page's attention calls (see desktop_attention.hpp); each is answered with null at once.
// Argument: JSON {tag, title, body}.
inline constexpr std::string_view notify = "notify";
// Argument: the tag as a JSON string.
inline constexpr std::string_view withdraw_notification = "withdraw-notification";
// Argument: the unread total as a JSON number.
inline constexpr std::string_view set_unread_count = "set-unread-count";

}  // namespace velmora::shell::shell_requests
