// Baseline for the start-up benchmark: the least a GTK + WebKitGTK program does to show one
// line of HTML from a custom scheme, driven by WebKitWebDriver the same way as velmora.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

namespace {

constexpr char latin_page[] = "<!doctype html><title>bare</title><p>bare page</p>";
// With BARE_PAGE=zh: the texts of velmora's login screen in its fonts, so that the baseline
// also pays for the CJK font that showing Chinese maps (the desktop's fallback, megabytes).
constexpr char chinese_page[] =
    "<!doctype html><meta charset=utf-8><title>bare</title>"
    "<p style=\"font-family: Helvetica, Arial, sans-serif\">"
    "账号登录 手机号登录 邮箱登录 扫码登录 区号 手机号 密码 登录 记住密码 自动登录 忘记密码</p>";

void on_request(WebKitURISchemeRequest* request, gpointer data) noexcept {
  const auto* page = static_cast<const char*>(data);
  GInputStream* stream = g_memory_input_stream_new_from_data(page, std::strlen(page), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(page)),
                                   "text/html");
  g_object_unref(stream);
}

// Hands the driver the view already in the window instead of opening a second one.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer view) noexcept {
  return WEBKIT_WEB_VIEW(view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                           gpointer view) noexcept {
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), view);
}

}  // namespace

int main() {
  gtk_init(nullptr, nullptr);
  WebKitWebContext* context = webkit_web_context_new();
  const char* page = g_strcmp0(g_getenv("BARE_PAGE"), "zh") == 0 ? chinese_page : latin_page;
  webkit_web_context_register_uri_scheme(context, "bare", on_request, const_cast<char*>(page),
                                         nullptr);
  const bool is_automated = g_getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "is-controlled-by-automation", is_automated, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  if (is_automated) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), view);
    g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
  }
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://page/");
  gtk_widget_show_all(window);
  gtk_main();
  g_object_unref(context);
  return 0;
}
