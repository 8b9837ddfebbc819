// The Linux backend of the shell: GTK 3 window, WebKitGTK 4.1 view.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <string>

#include "shell/linux/asset_scheme.hpp"
#include "shell/linux/automation.hpp"
#include "shell/linux/desktop_attention_gtk.hpp"
#include "shell/linux/download_request.hpp"
#include "shell/linux/file_transfer.hpp"
#include "shell/linux/navigation_guard.hpp"
#include "shell/linux/private_folder.hpp"
#include "shell/linux/saved_downloads.hpp"
#include "shell/linux/show_download.hpp"
#include "shell/linux/script_bridge.hpp"
#include "shell/linux/web_extension.hpp"
#include "shell/private_origin.hpp"
#include "shell/shell.hpp"
#include "shell/transfer_store.hpp"
#include "velmora/settings.hpp"

namespace velmora::shell {
namespace gtk {
namespace {

// The webview's profile: local storage, caches and the other website data, in the user's data
// and cache folders, the same on every run, so the page's local storage survives a restart.
struct profile_folders {
  std::filesystem::path data;
  std::filesystem::path cache;
};

// The page keeps the session's token and cookie in local storage: only the user may enter the
// folders. WebKit would create them open to everyone (0755) and, but for the process's mask,
// its files too (0644); the mask does not reach what an older run left, tightened here.
profile_folders private_profile_folders() {
  const std::string product(settings::product_name);
  profile_folders folders{std::filesystem::path(g_get_user_data_dir()) / product,
                          std::filesystem::path(g_get_user_cache_dir()) / product};
  for (const auto& folder : {folders.data, folders.cache}) {
    if (auto made = make_private_folder(folder); !made) {
      g_warning("the profile folder is not private: %s", made.error().c_str());
    }
  }
  return folders;
}

WebKitWebContext* make_web_context(const profile_folders& folders) {
  WebKitWebsiteDataManager* data_manager =
      webkit_website_data_manager_new("base-data-directory", folders.data.c_str(),
                                      "base-cache-directory", folders.cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  return context;
}

GdkPixbuf* make_icon(const window_options& window) {
  if (window.icon_size <= 0) return nullptr;
  GBytes* pixels = g_bytes_new_static(window.icon_rgba.data(), window.icon_rgba.size());
  GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, window.icon_size,
                                              window.icon_size, window.icon_size * 4);
  g_bytes_unref(pixels);
  return icon;
}

void on_window_destroy(GtkWidget*, gpointer) noexcept { gtk_main_quit(); }

class gtk_shell final : public shell {
 public:
  explicit gtk_shell(shell_options options)
      : options_(std::move(options)),
        bridge_(std::move(options_.bridge_script), std::move(options_.on_call)),
        scheme_source_{options_.page_assets, &transfers_, options_.staging, &bridge_.token()} {}

  ~gtk_shell() override {
    if (context_ != nullptr) g_object_unref(context_);
  }

 protected:
  std::expected<void, std::string> run_impl() override {
    prefer_freedesktop_notifications();
    // Command-line arguments are not the toolkit's to read either.
    if (!gtk_init_check(nullptr, nullptr)) {
      return std::unexpected("cannot open the display");
    }
    g_set_prgname(std::string(settings::product_name).c_str());
    open_window();
    gtk_main();
    return {};
  }

 private:
  void open_window() {
    const mode_t user_mask = make_new_files_private();
    profile_ = private_profile_folders();
    context_ = make_web_context(profile_);
    load_web_extension(context_, bridge_.token());
    give_downloads_user_permissions(context_, user_mask);
    register_asset_scheme(context_, scheme_source_);

    const bool is_automated = is_automation_requested();
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content,
                     "is-controlled-by-automation", is_automated, nullptr));
    bridge_.install(content, view);
    g_object_unref(content);  // the view holds it now
    install_navigation_guard(view);
    install_file_transfer(view, bridge_, transfers_);
    install_download_requests(view, bridge_, user_mask);
    install_show_download_requests(bridge_);

    WebKitSettings* view_settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(view_settings, FALSE);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    const auto& config = options_.window;
    gtk_window_set_title(GTK_WINDOW(window), config.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), config.width, config.height);
    gtk_window_set_resizable(GTK_WINDOW(window), config.is_resizable);
    gtk_window_set_decorated(GTK_WINDOW(window), config.is_decorated);
    if (GdkPixbuf* icon = make_icon(config)) {
      gtk_window_set_icon(GTK_WINDOW(window), icon);
      g_object_unref(icon);
    }
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), nullptr);
    attention_ = std::make_unique<window_attention>(window, view, bridge_, config.title);
    if (is_automated) enable_automation(context_, view, window);

    webkit_web_view_load_uri(view, std::string(entry_url).c_str());
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(GTK_WIDGET(view));
  }

  shell_options options_;
  script_bridge bridge_;
  transfer_store transfers_;
  asset_scheme_source scheme_source_;
  profile_folders profile_;
  WebKitWebContext* context_ = nullptr;
  std::unique_ptr<window_attention> attention_;
};

}  // namespace
}  // namespace gtk

std::unique_ptr<shell> shell::create(shell_options options) {
  return std::make_unique<gtk::gtk_shell>(std::move(options));
}

}  // namespace velmora::shell
