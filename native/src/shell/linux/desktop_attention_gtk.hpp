#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/attention_backend.hpp"
#include "shell/desktop_attention.hpp"
#include "shell/linux/gtk_types.hpp"
#include "shell/linux/launcher_entry.hpp"
#include "shell/linux/script_bridge.hpp"

typedef struct _GApplication GApplication;
typedef struct _GCancellable GCancellable;
typedef struct _GDBusConnection GDBusConnection;

namespace velmora::shell::gtk {

// Thread: main, before GTK starts any thread. Makes GIO hand notifications to the desktop's
// org.freedesktop.Notifications server unless the user chose otherwise (GNOTIFICATION_BACKEND).
// GIO would otherwise prefer GNOME's org.gtk.Notifications, which activates a click by calling
// the application on its well-known bus name, and velmora does not own one: it runs as several
// independent instances (one per profile). The freedesktop server reports the click to this
// very connection, which works on every desktop.
void prefer_freedesktop_notifications();

// The Linux attention backend: GNotification through a GApplication with the bundle id
// (its desktop entry is installed as `<bundle id>.desktop`), the window's title, the Unity
// launcher entry (the count, and its answer to a dock's query) over D-Bus, and the window
// itself. Calls made before the session bus is connected are held and applied once it is;
// without a session bus only the title changes. Thread: main.
class gtk_attention_backend final : public attention_backend {
 public:
  using activation_handler = std::function<void(std::string_view tag)>;

  // `window` is the toplevel holding `view`; both must outlive the backend.
  gtk_attention_backend(GtkWidget* window, WebKitWebView* view, std::string application_id,
                        activation_handler on_activated);
  ~gtk_attention_backend() override;
  gtk_attention_backend(const gtk_attention_backend&) = delete;
  gtk_attention_backend& operator=(const gtk_attention_backend&) = delete;

  void show_notification(const desktop_notification& notification) override;
  void withdraw_notification(const std::string& tag) override;
  void set_window_title(const std::string& title) override;
  void set_launcher_count(std::uint64_t count) override;
  void raise_window() override;

 private:
  void on_bus(GDBusConnection* bus);
  void send(const desktop_notification& notification);
  // The GIO callbacks, defined beside the backend.
  friend struct attention_callbacks;

  GtkWidget* window_;
  WebKitWebView* view_;
  std::string application_id_;
  activation_handler on_activated_;
  GApplication* application_ = nullptr;
  GCancellable* connecting_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  bool is_connecting_ = true;
  // What the page asked for before the bus answered, by tag.
  std::map<std::string, desktop_notification> held_notifications_;
  std::optional<std::uint64_t> held_count_;
  // Exported once the application is registered on the bus.
  std::unique_ptr<launcher_entry> launcher_;
};

// The page's attention calls for the window: the checks of desktop_attention over the backend
// above, answering bridge.js's attention requests. Thread: main; lives as long as the view.
class window_attention {
 public:
  // `base_title` is the window's title with nothing unread.
  window_attention(GtkWidget* window, WebKitWebView* view, script_bridge& bridge,
                   std::string base_title);

 private:
  gtk_attention_backend backend_;
  desktop_attention attention_;
};

}  // namespace velmora::shell::gtk
