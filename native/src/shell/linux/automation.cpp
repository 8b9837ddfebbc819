/*
 * Lets a WebDriver session drive the existing view instead of opening a new one. Enabling it puts
 * a small record of the view and window on the web context; each session that starts is given the
 * application's name and a handler that returns the view from that record.
 */
#include "shell/linux/automation.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "velmora/settings.hpp"

namespace velmora::shell::gtk {
namespace {

struct automation_targets {
  WebKitWebView* view;
  GtkWidget* window;
};

// The session borrows the view: WebKit takes no reference from this return value.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) noexcept {
  return static_cast<automation_targets*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                           gpointer data) noexcept {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(settings::product_name).c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

void on_view_close(WebKitWebView*, gpointer window) noexcept {
  gtk_widget_destroy(GTK_WIDGET(window));
}

}  // namespace

// Only the variable's presence counts, so one set to an empty value also returns true.
bool is_automation_requested() { return g_getenv("WEBKIT_INSPECTOR_SERVER") != nullptr; }

void enable_automation(WebKitWebContext* context, WebKitWebView* view, GtkWidget* window) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  // Lives as long as the context, which lives until the process ends.
  auto* targets = g_new(automation_targets, 1);
  *targets = {view, window};
  // The context owns the record and both signal handlers use it unowned. Enable automation once
  // per context: setting this key again would free the record that the earlier handlers still
  // point to.
  g_object_set_data_full(G_OBJECT(context), "velmora-automation-targets", targets, g_free);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), targets);
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), window);
}

}  // namespace velmora::shell::gtk
