#include "shell/linux/navigation_guard.hpp"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <string_view>

#include "shell/private_origin.hpp"

namespace velmora::shell::gtk {
namespace {

bool stays_in_window(std::string_view uri) {
  return is_private_url(uri) || uri == "about:blank" || uri == "about:srcdoc";
}

bool is_web_link(std::string_view uri) {
  return uri.starts_with("http://") || uri.starts_with("https://");
}

void open_in_browser(const char* uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
    g_warning("cannot open %s in the browser: %s", uri, error->message);
    g_error_free(error);
  }
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) noexcept {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* raw_uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string_view uri = raw_uri != nullptr ? raw_uri : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && stays_in_window(uri)) {
    return FALSE;  // WebKit's default: go ahead
  }
  webkit_policy_decision_ignore(decision);
  // Only what the user asked for leaves the window; a script or a frame loading a page on
  // its own is simply refused.
  const bool is_user_link =
      webkit_navigation_action_is_user_gesture(action) ||
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  if (is_web_link(uri) && is_user_link) open_in_browser(raw_uri);
  return TRUE;
}

// New windows never open here; decide-policy has already sent web links to the browser.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) noexcept { return nullptr; }

}  // namespace

void install_navigation_guard(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
}

}  // namespace velmora::shell::gtk
