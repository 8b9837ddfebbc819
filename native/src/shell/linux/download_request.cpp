#include "shell/linux/download_request.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "shell/download_name.hpp"
#include "shell/download_order.hpp"
#include "shell/linux/downloads_folder.hpp"
#include "shell/linux/file_descriptor.hpp"
#include "shell/shell_requests.hpp"

namespace velmora::shell::gtk {
namespace {

// Past this many files of the same name, the user has a folder to tidy, not a number to find.
constexpr unsigned max_name_number = 9999;
constexpr mode_t folder_mode_before_mask = 0777;
// How often a running download tells the page how far it is, and looks whether the page
// cancelled it: often enough for a moving bar, rare enough to cost the page nothing.
constexpr guint tick_ms = 200;

download_failure folder_failure(std::string detail) {
  return {download_failure_reason::folder, std::move(detail)};
}

std::expected<std::filesystem::path, download_failure> ensure_downloads_folder(mode_t user_mask) {
  const auto folder = downloads_folder();
  std::error_code error;
  // The process makes everything private (see make_new_files_private); this folder is the
  // user's own, as if any other program had made it.
  if (std::filesystem::create_directories(folder, error)) {
    static_cast<void>(::chmod(folder.c_str(), folder_mode_before_mask & ~user_mask));
  }
  if (error) {
    return std::unexpected(
        folder_failure("cannot create " + folder.string() + ": " + error.message()));
  }
  return folder;
}

// Claims the first free name of "name", "name (1)", … by creating the file, so that neither a
// file already there nor a download running beside this one is ever written over.
std::expected<std::filesystem::path, download_failure> reserve_file(
    const std::filesystem::path& folder, const std::string& safe_name) {
  for (unsigned number = 0; number <= max_name_number; ++number) {
    const auto path = folder / numbered_download_name(safe_name, number);
    const file_descriptor claimed(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (claimed.get() >= 0) return path;
    if (errno != EEXIST) {
      return std::unexpected(
          folder_failure("cannot create " + path.string() + ": " + std::strerror(errno)));
    }
  }
  return std::unexpected(
      folder_failure("too many files named " + safe_name + " in " + folder.string()));
}

// One download the page asked for; owned by its WebKitDownload, answered once when it finishes.
struct download_job {
  WebKitDownload* download;
  call_reply reply;
  progress_sink progress;
  cancel_flag cancelled;
  std::string safe_name;
  mode_t user_mask;
  // The file claimed for it; empty until WebKit asks where to write.
  std::filesystem::path destination{};
  // Why the shell stopped it, which the page hears instead of WebKit's own "cancelled".
  std::optional<download_failure> refusal{};
  // Why it failed, once it has.
  std::optional<download_failure> failure{};
  std::uint64_t reported_bytes = 0;
  // The source of on_tick while the download runs, else 0.
  guint tick = 0;

  download_job(WebKitDownload* owner, script_bridge::shell_request& request, mode_t mask,
               std::string name)
      : download(owner),
        reply(std::move(request.reply)),
        progress(std::move(request.progress)),
        cancelled(std::move(request.cancelled)),
        safe_name(std::move(name)),
        user_mask(mask) {}
  ~download_job() { stop_ticking(); }
  download_job(const download_job&) = delete;
  download_job& operator=(const download_job&) = delete;

  void stop_ticking() {
    if (tick != 0) g_source_remove(std::exchange(tick, 0));
  }
};

download_job& job_of(gpointer data) { return *static_cast<download_job*>(data); }

guint status_of(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  return response != nullptr ? webkit_uri_response_get_status_code(response) : 0;
}

std::optional<download_failure> decide_destination(download_job& job) {
  // WebKit would save an error page as the file.
  if (const guint status = status_of(job.download); status < 200 || status >= 300) {
    return download_failure{download_failure_reason::status, std::to_string(status)};
  }
  const auto folder = ensure_downloads_folder(job.user_mask);
  if (!folder) return folder.error();
  const auto reserved = reserve_file(*folder, job.safe_name);
  if (!reserved) return reserved.error();
  job.destination = *reserved;
  // The file is the one just claimed: WebKit replaces it when the download is complete.
  webkit_download_set_allow_overwrite(job.download, TRUE);
  webkit_download_set_destination(job.download, job.destination.c_str());
  return std::nullopt;
}

// Ends the download with `refusal` as the reason the page hears. WebKit may finish it (and
// free the job) before this returns.
void refuse(download_job& job, download_failure refusal) {
  job.refusal = std::move(refusal);
  job.stop_ticking();
  webkit_download_cancel(job.download);
}

gboolean on_decide_destination(WebKitDownload*, gchar*, gpointer data) noexcept {
  auto& job = job_of(data);
  try {
    if (auto refusal = decide_destination(job)) refuse(job, std::move(*refusal));
  } catch (const std::exception& error) {
    refuse(job, folder_failure(error.what()));
  }
  return TRUE;
}

// Tells the page how far the download is, and stops it once the page has cancelled.
gboolean on_tick(gpointer data) noexcept {
  auto& job = job_of(data);
  try {
    if (is_cancelled(job.cancelled)) {
      job.tick = 0;  // this source ends with the return below
      refuse(job, {download_failure_reason::cancelled, "the page cancelled the download"});
      return G_SOURCE_REMOVE;
    }
    const std::uint64_t received = webkit_download_get_received_data_length(job.download);
    if (job.progress && received != job.reported_bytes) {
      job.reported_bytes = received;
      WebKitURIResponse* response = webkit_download_get_response(job.download);
      // 0 when the server did not say how long the file is.
      const std::uint64_t total =
          response != nullptr ? webkit_uri_response_get_content_length(response) : 0;
      job.progress(received, total);
    }
  } catch (const std::exception& error) {
    g_warning("reporting a download's progress failed: %s", error.what());
  }
  return G_SOURCE_CONTINUE;
}

void on_failed(WebKitDownload*, GError* error, gpointer data) noexcept {
  auto& job = job_of(data);
  try {
    job.failure = job.refusal ? *job.refusal
                              : download_failure{download_failure_reason::network, error->message};
  } catch (const std::exception&) {
    job.failure = download_failure{download_failure_reason::network, {}};
  }
  if (!job.destination.empty()) {
    std::error_code ignored;
    std::filesystem::remove(job.destination, ignored);
  }
}

// Emitted after "failed" too; the last signal of a download.
void on_finished(WebKitDownload* download, gpointer data) noexcept {
  auto& job = job_of(data);
  job.stop_ticking();
  try {
    if (job.failure || job.destination.empty()) {
      job.reply(
          {false, download_refusal(job.failure.value_or(download_failure{
                      download_failure_reason::network, "the download ended without a file"}))});
    } else {
      const nlohmann::json saved{{"name", job.destination.filename().string()}};
      job.reply({true, saved.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
    }
  } catch (const std::exception& error) {
    g_warning("answering a download failed: %s", error.what());
  }
  g_object_unref(download);  // the reference webkit_web_view_download_uri gave
}

void start_download(WebKitWebView* view, const download_order& order, mode_t user_mask,
                    script_bridge::shell_request& request) {
  WebKitDownload* download = webkit_web_view_download_uri(view, order.url.c_str());
  auto* job = new download_job(download, request, user_mask, safe_download_name(order.name));
  g_object_set_data_full(G_OBJECT(download), "velmora-download-job", job,
                         [](gpointer data) noexcept { delete static_cast<download_job*>(data); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), job);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), job);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), job);
  job->tick = g_timeout_add(tick_ms, on_tick, job);
}

}  // namespace

void install_download_requests(WebKitWebView* view, script_bridge& bridge, mode_t user_mask) {
  bridge.handle_shell_request(shell_requests::download,
                              [view, user_mask](script_bridge::shell_request request) {
                                const auto order = parse_download_order(request.argument);
                                if (!order) {
                                  request.reply({false, download_refusal(order.error())});
                                  return;
                                }
                                start_download(view, *order, user_mask, request);
                              });
}

}  // namespace velmora::shell::gtk
