#include "shell/linux/script_bridge.hpp"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "lib/unguessable_token.hpp"
#include "shell/linux/main_thread.hpp"
#include "shell/private_origin.hpp"
#include "shell/transfer_store.hpp"

namespace velmora::shell::gtk {
namespace {

// The signal name in install repeats this name as its detail; the two must change together.
constexpr const char* handler_name = "velmora";
constexpr std::string_view token_placeholder = "@VELMORA_BRIDGE_TOKEN@";

// A reply WebKit waits for. Its references may only be dropped on the main thread, wherever
// the last owner lets go, so deletion is always queued there.
class pending_reply {
 public:
  // Takes references of its own, because the reply is usually settled long after the message
  // handler has returned.
  pending_reply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~pending_reply() {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }
  pending_reply(const pending_reply&) = delete;
  pending_reply& operator=(const pending_reply&) = delete;

  // Thread: main. The page's invoke() reads {ok, payload}.
  void settle(const call_outcome& outcome) {
    if (is_settled_) return;
    is_settled_ = true;
    JSCValue* answer = jsc_value_new_object(context_, nullptr, nullptr);
    JSCValue* ok = jsc_value_new_boolean(context_, outcome.is_resolved);
    // JSC copies the text into its own string; a slice of a pasted image is hundreds of KiB,
    // so it is not copied once more on its way there.
    GBytes* payload_bytes = g_bytes_new_static(outcome.payload.data(), outcome.payload.size());
    JSCValue* payload = jsc_value_new_string_from_bytes(context_, payload_bytes);
    g_bytes_unref(payload_bytes);
    // The object keeps its own references to the properties, so ours are dropped below.
    jsc_value_object_set_property(answer, "ok", ok);
    jsc_value_object_set_property(answer, "payload", payload);
    webkit_script_message_reply_return_value(reply_, answer);
    g_object_unref(payload);
    g_object_unref(ok);
    g_object_unref(answer);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  bool is_settled_ = false;
};

std::shared_ptr<pending_reply> hold_reply(WebKitScriptMessageReply* reply, JSCContext* context) {
  // The deleter does not delete. It wraps the pointer in a second shared_ptr inside a queued
  // closure, and the object dies with that closure on the main thread.
  return {new pending_reply(reply, context), [](pending_reply* held) {
            post_to_main([owned = std::shared_ptr<pending_reply>(held)] {});
          }};
}

// A missing property or one that is not a string gives an empty text, which callers treat as
// absent.
std::string string_property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::string text;
  // As bytes, so a NUL inside a command name cannot cut it short.
  if (jsc_value_is_string(value)) {
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    text.assign(data != nullptr ? data : "", size);
    g_bytes_unref(bytes);
  }
  g_object_unref(value);
  return text;
}

// Only a page of the private origin, in the top frame (the only frame that gets the token),
// may call.
bool is_trusted_sender(const script_bridge& bridge, JSCValue* message) {
  const char* uri = webkit_web_view_get_uri(bridge.view());
  const std::string_view page = uri != nullptr ? uri : "";
  return is_private_url(page) && jsc_value_is_object(message) &&
         string_property(message, "token") == bridge.token();
}

// bridge.js names each call with a random UUID; anything else could not go into a statement.
bool is_call_id(std::string_view id) {
  return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
  });
}

// Progress reports from the network thread, carried to the page's onProgress of the call.
progress_sink progress_to_page(const std::shared_ptr<script_bridge::page_link>& link,
                               const std::string& call_id) {
  // The weak reference keeps a running transfer from prolonging the link's life. The view is
  // looked at only inside the queued closure, on the thread that clears it.
  return [weak = std::weak_ptr(link), call_id](std::uint64_t sent, std::uint64_t total) {
    post_to_main([weak, call_id, sent, total] {
      const auto held = weak.lock();
      if (!held || held->view == nullptr) return;
      script_bridge::run_in_page(held->view,
                                 "window.__velmoraShell && "
                                 "window.__velmoraShell.deliverProgress('" +
                                     call_id + "', " + std::to_string(sent) + ", " +
                                     std::to_string(total) + ");");
    });
  };
}

void take_call(const script_bridge& bridge, JSCValue* message,
               const std::shared_ptr<pending_reply>& held) {
  if (!is_trusted_sender(bridge, message)) {
    held->settle({false, "bridge calls are only accepted from the application's own pages"});
    return;
  }
  const auto& link = bridge.link();
  if (const std::string cancelled_id = string_property(message, "cancel"); !cancelled_id.empty()) {
    if (const auto call = link->calls.find(cancelled_id); call != link->calls.end()) {
      call->second->store(true);
    }
    held->settle({true, "null"});
    return;
  }
  const std::string call_id = string_property(message, "callId");
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  if (is_call_id(call_id)) link->calls.insert_or_assign(call_id, cancelled);
  call_reply settle = [held, weak = std::weak_ptr(link), call_id, cancelled](call_outcome outcome) {
    post_to_main([held, weak, call_id, cancelled, outcome = std::move(outcome)] {
      held->settle(outcome);
      // Only its own entry: a reloaded page may already reuse the id.
      if (const auto page = weak.lock()) {
        if (const auto call = page->calls.find(call_id);
            call != page->calls.end() && call->second == cancelled) {
          page->calls.erase(call);
        }
      }
    });
  };
  progress_sink progress = is_call_id(call_id) ? progress_to_page(link, call_id) : progress_sink();
  const std::string shell_request = string_property(message, "shellRequest");
  if (!shell_request.empty()) {
    if (const auto* handler = bridge.shell_request_handler_for(shell_request)) {
      const std::string argument = string_property(message, "argument");
      (*handler)(
          {shell_request, argument, std::move(settle), std::move(progress), std::move(cancelled)});
    } else {
      held->settle({false, "unknown shell request"});
    }
    return;
  }
  const std::string name = string_property(message, "name");
  const std::string args = string_property(message, "args");
  bridge.on_call()({name, args, std::move(settle), std::move(progress), std::move(cancelled)});
}

// Through `held` where there is one: WebKit must never get a second reply for a message.
void refuse(WebKitScriptMessageReply* reply, const std::shared_ptr<pending_reply>& held,
            const char* text) {
  // `held` is empty only when hold_reply itself threw, and then the raw reply has not been
  // answered yet.
  if (held) {
    held->settle({false, text});
  } else {
    webkit_script_message_reply_return_error_message(reply, text);
  }
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer data) noexcept {
  // Declared outside the try block so that the handlers below can reach it.
  std::shared_ptr<pending_reply> held;
  try {
    held = hold_reply(reply, jsc_value_get_context(message));
    take_call(*static_cast<const script_bridge*>(data), message, held);
  } catch (const std::exception& error) {
    refuse(reply, held, error.what());
  } catch (...) {
    refuse(reply, held, "bridge failure");
  }
  // TRUE tells WebKit that the message is handled and that the reply may come later.
  return TRUE;
}

}  // namespace

// Puts the token into the first placeholder. A script without one is refused here, since its calls
// could never pass the token check.
script_bridge::script_bridge(std::string script, call_handler on_call)
    : script_(std::move(script)), token_(make_unguessable_token()), on_call_(std::move(on_call)) {
  const auto at = script_.find(token_placeholder);
  if (at == std::string::npos) throw std::invalid_argument("bridge script has no token slot");
  script_.replace(at, token_placeholder.size(), token_);
}

void script_bridge::install(WebKitUserContentManager* manager, WebKitWebView* view) {
  view_ = view;
  link_->view = view;
  // Once the view is destroyed, progress still in the queue finds a null view and is dropped.
  g_signal_connect(view, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) noexcept {
                     static_cast<page_link*>(data)->view = nullptr;
                   }),
                   link_.get());
  // Connected before the handler is registered, so no message can arrive unheard. The handler
  // receives `this`, so the bridge must live as long as the manager can emit.
  g_signal_connect(manager, "script-message-with-reply-received::velmora",
                   G_CALLBACK(on_script_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name,
                                                                         nullptr);
  // The allow list and the top-frame setting together decide which documents see the script, and
  // with it the token.
  const std::string pattern = std::string(private_origin) + "/*";
  const char* const allow_list[] = {pattern.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(script_.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

void script_bridge::run_in_page(WebKitWebView* view, const std::string& statement) {
  // No callback is given, so the statement's result and any script error are ignored.
  webkit_web_view_evaluate_javascript(view, statement.c_str(),
                                      static_cast<gssize>(statement.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

}  // namespace velmora::shell::gtk
