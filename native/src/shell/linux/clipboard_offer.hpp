#pragma once

#include <functional>
#include <memory>

#include "shell/paste_route.hpp"

namespace velmora::shell::gtk {

struct clipboard_offer_state;

// Follows what the clipboard offers, so that a paste can be routed before it starts: an image
// and text WebKit cannot read are pasted by the shell, anything else by WebKit's own paste.
// Thread: main.
class clipboard_offer {
 public:
  using change_listener = std::function<void(paste_route route)>;

  // Asks the clipboard now and whenever its owner changes; `on_change` hears each new answer.
  explicit clipboard_offer(change_listener on_change);
  ~clipboard_offer();
  clipboard_offer(const clipboard_offer&) = delete;
  clipboard_offer& operator=(const clipboard_offer&) = delete;

  // The latest answer; WebKit's until the first one comes.
  paste_route route() const;

 private:
  std::shared_ptr<clipboard_offer_state> state_;
  unsigned long owner_change_handler_ = 0;
};

}  // namespace velmora::shell::gtk
