#include "shell/linux/desktop_attention_gtk.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <exception>
#include <utility>

#include "shell/linux/launcher_entry.hpp"
#include "shell/shell_requests.hpp"
#include "velmora/settings.hpp"

namespace velmora::shell::gtk {
namespace {

constexpr const char* open_conversation_action = "open-conversation";
constexpr const char* log_domain = "velmora";

void debug_line(std::string_view line) {
  g_log(log_domain, G_LOG_LEVEL_DEBUG, "%.*s", static_cast<int>(line.size()), line.data());
}

}  // namespace

struct attention_callbacks {
  static void on_bus_ready(GObject*, GAsyncResult* result, gpointer data) noexcept {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (bus == nullptr) {
      // Cancelled means the backend is gone: `data` must not be touched.
      if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        g_log(log_domain, G_LOG_LEVEL_DEBUG,
              "no session bus: desktop notifications and the launcher badge are off: %s",
              error->message);
        static_cast<gtk_attention_backend*>(data)->on_bus(nullptr);
      }
      g_error_free(error);
      return;
    }
    try {
      static_cast<gtk_attention_backend*>(data)->on_bus(bus);
    } catch (const std::exception& failure) {
      g_warning("starting desktop notifications failed: %s", failure.what());
    }
  }

  static void on_open_conversation(GSimpleAction*, GVariant* tag, gpointer data) noexcept {
    auto* backend = static_cast<gtk_attention_backend*>(data);
    if (tag == nullptr || !g_variant_is_of_type(tag, G_VARIANT_TYPE_STRING)) return;
    try {
      backend->on_activated_(g_variant_get_string(tag, nullptr));
    } catch (const std::exception& failure) {
      g_warning("opening the notification's conversation failed: %s", failure.what());
    }
  }
};

void prefer_freedesktop_notifications() { g_setenv("GNOTIFICATION_BACKEND", "freedesktop", FALSE); }

gtk_attention_backend::gtk_attention_backend(GtkWidget* window, WebKitWebView* view,
                                             std::string application_id,
                                             activation_handler on_activated)
    : window_(window),
      view_(view),
      application_id_(std::move(application_id)),
      on_activated_(std::move(on_activated)),
      connecting_(g_cancellable_new()) {
  // Not unique: a second instance (another profile) must not hand its work to the first.
  application_ = g_application_new(application_id_.c_str(), G_APPLICATION_NON_UNIQUE);
  GSimpleAction* action = g_simple_action_new(open_conversation_action, G_VARIANT_TYPE_STRING);
  g_signal_connect(action, "activate", G_CALLBACK(attention_callbacks::on_open_conversation), this);
  g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action));
  g_object_unref(action);
  // Asynchronous, so that a slow or missing bus never holds up the window.
  g_bus_get(G_BUS_TYPE_SESSION, connecting_, attention_callbacks::on_bus_ready, this);
}

gtk_attention_backend::~gtk_attention_backend() {
  g_cancellable_cancel(connecting_);
  // The entry holds the bus and leaves it first.
  launcher_.reset();
  g_object_unref(connecting_);
  g_object_unref(application_);
  if (bus_ != nullptr) g_object_unref(bus_);
}

void gtk_attention_backend::on_bus(GDBusConnection* bus) {
  is_connecting_ = false;
  bus_ = bus;
  // Registering a non-unique application only exports its objects on the connection just
  // made: no further round trip to the bus.
  GError* error = nullptr;
  if (bus_ != nullptr && !g_application_register(application_, nullptr, &error)) {
    g_log(log_domain, G_LOG_LEVEL_DEBUG, "desktop notifications are off: %s", error->message);
    g_error_free(error);
    g_object_unref(bus_);
    bus_ = nullptr;
  }
  if (bus_ != nullptr) {
    launcher_ = std::make_unique<launcher_entry>(
        bus_, std::string(g_application_get_dbus_object_path(application_)) + "/LauncherEntry",
        application_id_);
  }
  auto held = std::exchange(held_notifications_, {});
  for (const auto& [tag, notification] : held) send(notification);
  if (held_count_ && launcher_) launcher_->set_count(*held_count_);
  held_count_.reset();
}

void gtk_attention_backend::show_notification(const desktop_notification& notification) {
  if (is_connecting_) {
    held_notifications_.insert_or_assign(notification.tag, notification);
    return;
  }
  send(notification);
}

void gtk_attention_backend::send(const desktop_notification& notification) {
  if (bus_ == nullptr) return;
  GNotification* shown = g_notification_new(notification.title.c_str());
  // GIO passes the body to the freedesktop server as it is, and servers that announce
  // "body-markup" read it as markup: the page's plain text is escaped. The title (summary)
  // is plain text by the protocol.
  g_notification_set_body(shown, escaped_body_markup(notification.body).c_str());
  g_notification_set_default_action_and_target(
      shown, (std::string("app.") + open_conversation_action).c_str(), "s",
      notification.tag.c_str());
  g_application_send_notification(application_, notification.tag.c_str(), shown);
  g_object_unref(shown);
}

void gtk_attention_backend::withdraw_notification(const std::string& tag) {
  if (is_connecting_) {
    held_notifications_.erase(tag);
    return;
  }
  if (bus_ != nullptr) g_application_withdraw_notification(application_, tag.c_str());
}

void gtk_attention_backend::set_window_title(const std::string& title) {
  gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
}

void gtk_attention_backend::set_launcher_count(std::uint64_t count) {
  if (is_connecting_) {
    held_count_ = count;
    return;
  }
  if (launcher_) launcher_->set_count(count);
}

void gtk_attention_backend::raise_window() {
  gtk_window_present(GTK_WINDOW(window_));
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

window_attention::window_attention(GtkWidget* window, WebKitWebView* view, script_bridge& bridge,
                                   std::string base_title)
    : backend_(window, view, std::string(settings::bundle_identifier),
               [this](std::string_view tag) { attention_.activate(tag); }),
      attention_(
          backend_, std::move(base_title),
          [view](const std::string& statement) { script_bridge::run_in_page(view, statement); },
          debug_line) {
  const auto handler = [this](script_bridge::shell_request request) {
    attention_.take(request.kind, request.argument);
    request.reply({true, "null"});
  };
  for (const auto kind : {shell_requests::notify, shell_requests::withdraw_notification,
                          shell_requests::set_unread_count}) {
    bridge.handle_shell_request(kind, handler);
  }
}

}  // namespace velmora::shell::gtk
