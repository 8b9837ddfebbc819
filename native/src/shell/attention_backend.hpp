#pragma once

#include <cstdint>
#include <string>

namespace velmora::shell {

// A desktop notification as the page asked for it, its texts already checked and capped.
struct desktop_notification {
  // The conversation's key; a newer notification with the same tag replaces the older one.
  std::string tag;
  // Plain text; the backend escapes whatever its notification server would read as markup.
  std::string title;
  std::string body;
};

// What a platform offers to draw the user's attention outside the page: notifications, the
// window title, the launcher's badge and the window itself. One per platform; tests use a fake.
// Thread: main. Calls must return at once: a backend queues what talks to other processes.
class attention_backend {
 public:
  virtual ~attention_backend() = default;

  virtual void show_notification(const desktop_notification& notification) = 0;
  virtual void withdraw_notification(const std::string& tag) = 0;
  virtual void set_window_title(const std::string& title) = 0;
  // The number on the application's launcher icon; 0 hides it.
  virtual void set_launcher_count(std::uint64_t count) = 0;
  // Brings the window to the front and gives it the keyboard focus.
  virtual void raise_window() = 0;

 protected:
  attention_backend() = default;
  attention_backend(const attention_backend&) = default;
  attention_backend& operator=(const attention_backend&) = default;
};

}  // namespace velmora::shell
