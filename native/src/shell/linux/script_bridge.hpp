#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "shell/linux/gtk_types.hpp"
#include "shell/shell.hpp"

namespace velmora::shell::gtk {

// The native end of the page's invoke(): a script message handler with replies.
// Thread: main. Must outlive the web view.
class script_bridge {
 public:
  // `script` is bridge.js with its token placeholder still in place.
  script_bridge(std::string script, call_handler on_call);

  // Registers the handler and the document-start script on `manager`. The handler is
  // connected before it is registered, so no early message finds it missing.
  void install(WebKitUserContentManager* manager, WebKitWebView* view);

  // A request that bridge.js makes of the shell itself (not a product command): its kind, its
  // one text argument and where its one answer goes; when the page named the call, also where
  // progress goes (to the call's onProgress) and the flag that the page's abort raises.
  struct shell_request {
    std::string_view kind;
    std::string_view argument;
    call_reply reply;
    progress_sink progress;
    cancel_flag cancelled;
  };
  // Thread: main.
  using shell_request_handler = std::function<void(shell_request request)>;
  // Sends the requests of `kind` to `handler`; a kind nobody handles is refused.
  void handle_shell_request(std::string_view kind, shell_request_handler handler) {
    shell_requests_.insert_or_assign(std::string(kind), std::move(handler));
  }
  const shell_request_handler* shell_request_handler_for(std::string_view kind) const {
    const auto found = shell_requests_.find(kind);
    return found != shell_requests_.end() ? &found->second : nullptr;
  }

  // Thread: main. Runs `statement` in the page's main frame, ignoring its result.
  static void run_in_page(WebKitWebView* view, const std::string& statement);

  // What replies and progress reports, arriving later on the main thread, need of the page:
  // its view (null once destroyed) and the cancel flags of its calls in flight, by call id.
  struct page_link {
    WebKitWebView* view = nullptr;
    std::map<std::string, cancel_flag, std::less<>> calls;
  };
  const std::shared_ptr<page_link>& link() const { return link_; }

  WebKitWebView* view() const { return view_; }
  const std::string& token() const { return token_; }
  const call_handler& on_call() const { return on_call_; }

 private:
  std::string script_;
  std::string token_;
  call_handler on_call_;
  std::map<std::string, shell_request_handler, std::less<>> shell_requests_;
  WebKitWebView* view_ = nullptr;
  std::shared_ptr<page_link> link_ = std::make_shared<page_link>();
};

}  // namespace velmora::shell::gtk
