#include "shell/linux/download_request.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "shell/download_name.hpp"
#include "shell/linux/file_descriptor.hpp"
#include "shell/shell_requests.hpp"

namespace velmora::shell::gtk {
namespace {

// Past this many files of the same name, the user has a folder to tidy, not a number to find.
constexpr unsigned max_name_number = 9999;
constexpr mode_t folder_mode_before_mask = 0777;

struct download_request {
  std::string url;
  std::string name;
};

std::expected<download_request, std::string> parse_request(std::string_view argument) {
  const auto json = nlohmann::json::parse(argument, nullptr, false);
  if (!json.is_object() || !json.contains("url") || !json["url"].is_string() ||
      !json.contains("name") || !json["name"].is_string()) {
    return std::unexpected("a download needs {url, name} as strings");
  }
  download_request request{json["url"].get<std::string>(), json["name"].get<std::string>()};
  GUri* uri = g_uri_parse(request.url.c_str(), G_URI_FLAGS_NONE, nullptr);
  const bool is_web_link = uri != nullptr && g_uri_get_host(uri) != nullptr &&
                           *g_uri_get_host(uri) != '\0' &&
                           (g_ascii_strcasecmp(g_uri_get_scheme(uri), "http") == 0 ||
                            g_ascii_strcasecmp(g_uri_get_scheme(uri), "https") == 0);
  if (uri != nullptr) g_uri_unref(uri);
  if (!is_web_link) return std::unexpected("only http and https links can be downloaded");
  return request;
}

std::filesystem::path downloads_folder() {
  const char* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (configured != nullptr && *configured != '\0') return configured;
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

std::expected<std::filesystem::path, std::string> ensure_downloads_folder(mode_t user_mask) {
  const auto folder = downloads_folder();
  std::error_code error;
  // The process makes everything private (see make_new_files_private); this folder is the
  // user's own, as if any other program had made it.
  if (std::filesystem::create_directories(folder, error)) {
    static_cast<void>(::chmod(folder.c_str(), folder_mode_before_mask & ~user_mask));
  }
  if (error) return std::unexpected("cannot create " + folder.string() + ": " + error.message());
  return folder;
}

// Claims the first free name of "name", "name (1)", … by creating the file, so that neither a
// file already there nor a download running beside this one is ever written over.
std::expected<std::filesystem::path, std::string> reserve_file(const std::filesystem::path& folder,
                                                               const std::string& safe_name) {
  for (unsigned number = 0; number <= max_name_number; ++number) {
    const auto path = folder / numbered_download_name(safe_name, number);
    const file_descriptor claimed(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (claimed.get() >= 0) return path;
    if (errno != EEXIST) {
      return std::unexpected("cannot create " + path.string() + ": " + std::strerror(errno));
    }
  }
  return std::unexpected("too many files named " + safe_name + " in " + folder.string());
}

// One download the page asked for; owned by its WebKitDownload, answered once when it finishes.
struct download_job {
  call_reply reply;
  std::string safe_name;
  mode_t user_mask;
  // The file claimed for it; empty until WebKit asks where to write.
  std::filesystem::path destination{};
  // Why the shell stopped it, which the page hears instead of WebKit's "cancelled".
  std::string refusal{};
  // Why it failed, once it has.
  std::optional<std::string> failure{};
};

download_job& job_of(gpointer data) { return *static_cast<download_job*>(data); }

guint status_of(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  return response != nullptr ? webkit_uri_response_get_status_code(response) : 0;
}

std::string decide_destination(WebKitDownload* download, download_job& job) {
  // WebKit would save an error page as the file.
  if (const guint status = status_of(download); status < 200 || status >= 300) {
    return "the server answered " + std::to_string(status);
  }
  const auto folder = ensure_downloads_folder(job.user_mask);
  if (!folder) return folder.error();
  const auto reserved = reserve_file(*folder, job.safe_name);
  if (!reserved) return reserved.error();
  job.destination = *reserved;
  // The file is the one just claimed: WebKit replaces it when the download is complete.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, job.destination.c_str());
  return {};
}

gboolean on_decide_destination(WebKitDownload* download, gchar*, gpointer data) noexcept {
  auto& job = job_of(data);
  try {
    job.refusal = decide_destination(download, job);
  } catch (const std::exception& error) {
    job.refusal = error.what();
  }
  if (!job.refusal.empty()) webkit_download_cancel(download);
  return TRUE;
}

void on_failed(WebKitDownload*, GError* error, gpointer data) noexcept {
  auto& job = job_of(data);
  job.failure = !job.refusal.empty() ? job.refusal : std::string(error->message);
  if (!job.destination.empty()) {
    std::error_code ignored;
    std::filesystem::remove(job.destination, ignored);
  }
}

// Emitted after "failed" too; the last signal of a download.
void on_finished(WebKitDownload* download, gpointer data) noexcept {
  auto& job = job_of(data);
  try {
    if (job.failure || job.destination.empty()) {
      job.reply({false, job.failure.value_or("the download ended without a file")});
    } else {
      const nlohmann::json saved{{"name", job.destination.filename().string()}};
      job.reply({true, saved.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
    }
  } catch (const std::exception& error) {
    g_warning("answering a download failed: %s", error.what());
  }
  g_object_unref(download);  // the reference webkit_web_view_download_uri gave
}

void start_download(WebKitWebView* view, const download_request& request, mode_t user_mask,
                    call_reply reply) {
  WebKitDownload* download = webkit_web_view_download_uri(view, request.url.c_str());
  auto* job = new download_job{.reply = std::move(reply),
                               .safe_name = safe_download_name(request.name),
                               .user_mask = user_mask};
  g_object_set_data_full(G_OBJECT(download), "velmora-download-job", job,
                         [](gpointer data) noexcept { delete static_cast<download_job*>(data); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), job);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), job);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), job);
}

}  // namespace

void install_download_requests(WebKitWebView* view, script_bridge& bridge, mode_t user_mask) {
  bridge.handle_shell_request(
      shell_requests::download,
      [view, user_mask](std::string_view, std::string_view argument, call_reply reply) {
        auto request = parse_request(argument);
        if (!request) {
          reply({false, request.error()});
          return;
        }
        start_download(view, *request, user_mask, std::move(reply));
      });
}

}  // namespace velmora::shell::gtk
