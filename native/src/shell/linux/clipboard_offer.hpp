#pragma once

#include <functional>
#include <memory>

namespace velmora::shell::gtk {

struct clipboard_offer_state;

// Follows whether the clipboard offers an image, so that a paste can be routed before it
// starts: an image is read by the shell, anything else is left to WebKit's own paste.
// Thread: main.
class clipboard_offer {
 public:
  using change_listener = std::function<void(bool offers_image)>;

  // Asks the clipboard now and whenever its owner changes; `on_change` hears each new answer.
  explicit clipboard_offer(change_listener on_change);
  ~clipboard_offer();
  clipboard_offer(const clipboard_offer&) = delete;
  clipboard_offer& operator=(const clipboard_offer&) = delete;

  // The latest answer; false until the first one comes.
  bool offers_image() const;

 private:
  std::shared_ptr<clipboard_offer_state> state_;
  unsigned long owner_change_handler_ = 0;
};

}  // namespace velmora::shell::gtk
