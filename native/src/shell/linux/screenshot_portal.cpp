/*
 * Runs one portal screenshot as a chain of main-loop callbacks that share a reference-counted
 * portal_request. The chain gets the session bus, subscribes to the expected answer, calls the
 * portal and starts a timeout. on_called then checks which path the portal really uses, and
 * on_response turns the answer into a transfer_file. Every outcome ends in settle, which lets only
 * the first one reach `done` and cancels the subscription and the timeout.
 */
#include "shell/linux/screenshot_portal.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <webkit2/webkit2.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include "lib/unguessable_token.hpp"

namespace velmora::shell::gtk {
namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* request_interface = "org.freedesktop.portal.Request";
// The portal only queues the request; a desktop that takes longer than this to accept it is
// treated as absent.
constexpr int call_timeout_ms = 10'000;
// The user picks the area meanwhile; a portal that never answers must not hold the page's
// promise forever.
constexpr guint answer_timeout_s = 300;
// org.freedesktop.portal.Request's Response codes.
constexpr guint32 response_success = 0;

// One screenshot request: settled once, by the portal's answer, an error or the timeout.
// Every pending callback holds a reference; settling cancels the others.
class portal_request {
 public:
  portal_request(screenshot_done done, std::string parent_window)
      : done_(std::move(done)), parent_window_(std::move(parent_window)) {}
  ~portal_request() {
    if (connection_ != nullptr) g_object_unref(connection_);
  }
  portal_request(const portal_request&) = delete;
  portal_request& operator=(const portal_request&) = delete;

  // Nothing here keeps the request after this call; from now on the references handed to the
  // callbacks are what keep it alive.
  static void start(std::shared_ptr<portal_request> request) {
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, hold(std::move(request)));
  }

 private:
  using held = std::shared_ptr<portal_request>;

  // A C callback carries one pointer, so each gets its own heap-allocated shared_ptr. Each must be
  // freed exactly once: by take in a one-shot callback, or by release as the destroy notify of the
  // subscription or the timeout.
  static gpointer hold(held request) { return new held(std::move(request)); }
  static void release(gpointer data) noexcept { delete static_cast<held*>(data); }
  // Takes back a reference that a one-shot callback was given.
  static held take(gpointer data) {
    const std::unique_ptr<held> owned(static_cast<held*>(data));
    return *owned;
  }

  // Callers keep a reference of their own during this call, because g_source_remove frees the
  // timeout's reference at once. The method call to the portal is not cancelled: on_called may
  // still run afterwards, and a second settle does nothing.
  void settle(std::optional<transfer_file> file) {
    if (is_settled_) return;
    is_settled_ = true;
    // 0 means there is nothing to cancel; GLib never hands it out as a subscription or source id.
    if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(connection_, subscription_);
    if (timeout_ != 0) g_source_remove(timeout_);
    subscription_ = 0;
    timeout_ = 0;
    try {
      done_(std::move(file));
    } catch (const std::exception& error) {
      g_warning("handing the screenshot over failed: %s", error.what());
    }
  }

  static void on_bus(GObject*, GAsyncResult* result, gpointer data) noexcept {
    // The reference moves into a local, so every return below drops it.
    const held request = take(data);
    GError* error = nullptr;
    // The finish call returns a reference of our own, which the destructor drops.
    request->connection_ = g_bus_get_finish(result, &error);
    if (request->connection_ == nullptr) {
      g_debug("no session bus for the screenshot portal: %s", error->message);
      g_error_free(error);
      request->settle(std::nullopt);
      return;
    }
    try {
      request->call_portal(request);
    } catch (const std::exception& failure) {
      g_warning("asking the screenshot portal failed: %s", failure.what());
      request->settle(std::nullopt);
    }
  }

  // The portal answers on a Request object whose path it derives from our unique name and the
  // token we pass; listening before calling means the answer cannot slip past.
  void call_portal(const held& self) {
    const std::string token = "velmora_" + make_unguessable_token();
    std::string sender = g_dbus_connection_get_unique_name(connection_);
    // D-Bus unique names start with a colon and contain dots, which an object path does not allow.
    // ":1.42" becomes "1_42", so the path ends in "/request/1_42/velmora_" plus the random part.
    sender.erase(0, 1);
    std::ranges::replace(sender, '.', '_');
    listen_on(self, std::string(portal_path) + "/request/" + sender + "/" + token);

    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    // This must be the same token as in the path above, or the portal would answer where nobody
    // listens yet.
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "interactive", g_variant_new_boolean(TRUE));
    g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
    // g_variant_new consumes the options builder, so it needs no clearing. GDBus checks the reply
    // against "(o)" and reports another type as an error, so on_called can unpack it unchecked.
    g_dbus_connection_call(
        connection_, portal_name, portal_path, "org.freedesktop.portal.Screenshot", "Screenshot",
        g_variant_new("(sa{sv})", parent_window_.c_str(), &options), G_VARIANT_TYPE("(o)"),
        G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr, on_called, hold(self));
    // Starting the timeout after the call loses nothing: on_called cannot run until control
    // returns to the main loop.
    timeout_ = g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, answer_timeout_s, on_timeout,
                                          hold(self), release);
  }

  // Replaces the current subscription, if there is one, so at most one is active; the old one's
  // reference is freed through release.
  void listen_on(const held& self, const std::string& request_path) {
    if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(connection_, subscription_);
    request_path_ = request_path;
    subscription_ = g_dbus_connection_signal_subscribe(
        connection_, portal_name, request_interface, "Response", request_path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, on_response, hold(self), release);
  }

  static void on_called(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    const held request = take(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply == nullptr) {
      g_debug("the screenshot portal is not available: %s", error->message);
      g_error_free(error);
      request->settle(std::nullopt);
      return;
    }
    const gchar* handle = nullptr;
    // "&o" borrows the path from `reply`, so `reply` is released only after listen_on has copied
    // it into a string.
    g_variant_get(reply, "(&o)", &handle);
    try {
      // Portals older than the handle_token option choose their own path.
      if (!request->is_settled_ && request->request_path_ != handle) {
        request->listen_on(request, handle);
      }
    } catch (const std::exception& failure) {
      g_warning("following the screenshot request failed: %s", failure.what());
      request->settle(std::nullopt);
    }
    g_variant_unref(reply);
  }

  static void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer data) noexcept {
    // Copied, not taken: the subscription still owns `data`. The copy keeps the request alive
    // while settle removes that subscription.
    const held request = *static_cast<held*>(data);
    try {
      request->settle(screenshot_from_answer(parameters));
    } catch (const std::exception& failure) {
      g_warning("reading the screenshot failed: %s", failure.what());
      request->settle(std::nullopt);
    }
  }

  static gboolean on_timeout(gpointer data) noexcept {
    const held request = *static_cast<held*>(data);
    // Cleared so that settle does not remove the source that is running right now; the return
    // value removes it.
    request->timeout_ = 0;
    g_debug("the screenshot portal did not answer in time");
    request->settle(std::nullopt);
    return G_SOURCE_REMOVE;
  }

  // Any code but success, such as 1 when the user cancels, gives nullopt, and so does a success
  // without a "uri" string.
  static std::optional<transfer_file> screenshot_from_answer(GVariant* parameters) {
    guint32 response = 0;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &response, &results);
    const gchar* uri = nullptr;
    std::optional<transfer_file> file;
    if (response == response_success && g_variant_lookup(results, "uri", "&s", &uri)) {
      // `uri` points into `results`, so the file is described before `results` is released.
      file = png_file_at(uri);
    }
    g_variant_unref(results);
    return file;
  }

  // The portal writes the screenshot to a local file (PNG, by the portal's contract); it is
  // served from there like a dropped file.
  static std::optional<transfer_file> png_file_at(const char* uri) {
    GFile* file = g_file_new_for_uri(uri);
    gchar* path = g_file_get_path(file);
    gchar* name = g_file_get_basename(file);
    // A URI without a local path gives a null `path`; the query is then skipped and the file is
    // refused below.
    GFileInfo* info = path != nullptr ? g_file_query_info(file,
                                                          G_FILE_ATTRIBUTE_STANDARD_TYPE
                                                          "," G_FILE_ATTRIBUTE_STANDARD_SIZE,
                                                          G_FILE_QUERY_INFO_NONE, nullptr, nullptr)
                                      : nullptr;
    std::optional<transfer_file> described;
    // Only a regular file is accepted, so a folder or a device is refused even though it has a
    // path.
    if (info != nullptr && name != nullptr &&
        g_file_info_get_file_type(info) == G_FILE_TYPE_REGULAR) {
      described =
          transfer_file{name, "image/png", static_cast<std::uint64_t>(g_file_info_get_size(info)),
                        std::filesystem::path(path)};
    } else {
      g_warning("the screenshot portal gave a file that cannot be read: %s", uri);
    }
    if (info != nullptr) g_object_unref(info);
    g_free(name);
    g_free(path);
    g_object_unref(file);
    return described;
  }

  screenshot_done done_;
  std::string parent_window_;
  GDBusConnection* connection_ = nullptr;
  // The path listened on now; on_called compares it with the one the portal returned.
  std::string request_path_;
  guint subscription_ = 0;
  guint timeout_ = 0;
  bool is_settled_ = false;
};

// The portal's name for our window, so the desktop can place its dialog over it.
std::string parent_window_of(WebKitWebView* view) {
#ifdef GDK_WINDOWING_X11
  // The GdkWindow is null until the toplevel is realized.
  GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(GTK_WIDGET(view)));
  if (window != nullptr && GDK_IS_X11_WINDOW(window)) {
    char xid[32];
    // The id is written in hexadecimal: window 0x3a00007 gives "x11:3a00007". The longest text, 4
    // characters and 16 digits, fits the buffer with its final NUL.
    g_snprintf(xid, sizeof xid, "x11:%lx", gdk_x11_window_get_xid(window));
    return xid;
  }
#endif
  // On another display system, or without a window yet, the portal is told of no parent.
  return "";
}

}  // namespace

void take_screenshot(WebKitWebView* view, screenshot_done done) {
  portal_request::start(std::make_shared<portal_request>(std::move(done), parent_window_of(view)));
}

}  // namespace velmora::shell::gtk
