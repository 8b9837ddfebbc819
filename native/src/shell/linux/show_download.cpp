#include "shell/linux/show_download.hpp"

#include <gio/gio.h>

#include <exception>
#include <expected>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <system_error>

#include "shell/download_name.hpp"
#include "shell/linux/downloads_folder.hpp"
#include "shell/shell_requests.hpp"

namespace velmora::shell::gtk {
namespace {

constexpr const char* file_manager_name = "org.freedesktop.FileManager1";
constexpr const char* file_manager_path = "/org/freedesktop/FileManager1";
// A file manager that is started for the call takes a moment; one that hangs must not keep
// the page waiting.
constexpr int file_manager_timeout_ms = 10'000;

struct show_job {
  call_reply reply;
  std::string file_uri;
  std::string folder_uri;
};

std::string uri_of(const std::filesystem::path& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string text = uri != nullptr ? uri : "";
  g_free(uri);
  return text;
}

// The page names the file (from a message, so hostile): only a plain name the shell could
// have saved a download under, of a file that is there, not a link.
std::expected<std::filesystem::path, std::string> saved_download(std::string_view argument) {
  const auto json = nlohmann::json::parse(argument, nullptr, false);
  if (!json.is_string()) return std::unexpected("a saved download is named by a JSON string");
  const auto name = json.get<std::string>();
  if (!is_download_file_name(name)) {
    return std::unexpected("not the name of a saved download");
  }
  const auto path = downloads_folder() / name;
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) {
    return std::unexpected("no such file in the Downloads folder");
  }
  return path;
}

void answer(show_job& job, call_outcome outcome) noexcept {
  try {
    job.reply(std::move(outcome));
  } catch (const std::exception& error) {
    g_warning("answering a request to show a download failed: %s", error.what());
  }
}

void on_folder_opened(GObject*, GAsyncResult* result, gpointer data) noexcept {
  const std::unique_ptr<show_job> job(static_cast<show_job*>(data));
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &error)) {
    answer(*job, {true, "null"});
    return;
  }
  answer(*job, {false, std::string("nothing can show the Downloads folder: ") + error->message});
  g_error_free(error);
}

// Without a file manager on the bus: the folder, as the desktop opens folders.
void open_folder(std::unique_ptr<show_job> job) {
  const std::string folder_uri = job->folder_uri;
  g_app_info_launch_default_for_uri_async(folder_uri.c_str(), nullptr, nullptr, on_folder_opened,
                                          job.release());
}

void on_shown(GObject* bus, GAsyncResult* result, gpointer data) noexcept {
  std::unique_ptr<show_job> job(static_cast<show_job*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (reply != nullptr) {
    g_variant_unref(reply);
    answer(*job, {true, "null"});
    return;
  }
  g_debug("no file manager showed the download (%s); opening its folder", error->message);
  g_error_free(error);
  open_folder(std::move(job));
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) noexcept {
  std::unique_ptr<show_job> job(static_cast<show_job*>(data));
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (bus == nullptr) {
    g_debug("no session bus (%s); opening the download's folder", error->message);
    g_error_free(error);
    open_folder(std::move(job));
    return;
  }
  const char* const uris[] = {job->file_uri.c_str(), nullptr};
  // The call holds the connection while it runs.
  g_dbus_connection_call(bus, file_manager_name, file_manager_path, file_manager_name, "ShowItems",
                         g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                         file_manager_timeout_ms, nullptr, on_shown, job.release());
  g_object_unref(bus);
}

}  // namespace

void install_show_download_requests(script_bridge& bridge) {
  bridge.handle_shell_request(
      shell_requests::show_download, [](script_bridge::shell_request request) {
        const auto path = saved_download(request.argument);
        if (!path) {
          request.reply({false, path.error()});
          return;
        }
        auto job = std::make_unique<show_job>(
            show_job{std::move(request.reply), uri_of(*path), uri_of(path->parent_path())});
        g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, job.release());
      });
}

}  // namespace velmora::shell::gtk
