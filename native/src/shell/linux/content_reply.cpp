/*
 * Reads a range of streamed content and encodes it as base64 on a worker thread, so that neither
 * holds up the caller. The job shares ownership of the content and carries the reply, which is
 * called on the worker thread with either the text or an error message.
 */
#include "shell/linux/content_reply.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <exception>

namespace velmora::shell::gtk {
namespace {

struct encoding {
  std::shared_ptr<const streamed_content> content;
  std::size_t offset;
  std::size_t length;
  call_reply reply;
};

void encode(GTask*, gpointer, gpointer data, GCancellable*) noexcept {
  auto* job = static_cast<encoding*>(data);
  try {
    // The bytes are encoded inside the callback, so only the finished text leaves read_range; 3
    // bytes become 4 characters.
    auto answer = job->content->read_range(job->offset, job->length, [](std::string_view bytes) {
      gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
      std::string encoded(text);
      g_free(text);
      return encoded;
    });
    if (answer) {
      job->reply({true, std::move(*answer)});
    } else {
      job->reply({false, std::move(answer.error())});
    }
  } catch (const std::exception& error) {
    job->reply({false, error.what()});
  }
}

}  // namespace

void reply_with_base64(std::shared_ptr<const streamed_content> content, std::size_t offset,
                       std::size_t length, call_reply reply) {
  auto job =
      std::make_unique<encoding>(encoding{std::move(content), offset, length, std::move(reply)});
  // No completion callback is needed, since encode sends the reply itself.
  GTask* task = g_task_new(nullptr, nullptr, nullptr, nullptr);
  g_task_set_task_data(task, job.release(),
                       [](gpointer data) noexcept { delete static_cast<encoding*>(data); });
  g_task_run_in_thread(task, encode);
  g_object_unref(task);
}

}  // namespace velmora::shell::gtk
