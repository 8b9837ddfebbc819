#include "shell/linux/content_reply.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <exception>

namespace velmora::shell::gtk {
namespace {

struct encoding {
  std::shared_ptr<const std::string> content;
  std::size_t offset;
  std::size_t length;
  call_reply reply;
};

void encode(GTask*, gpointer, gpointer data, GCancellable*) noexcept {
  auto* job = static_cast<encoding*>(data);
  try {
    const std::string& content = *job->content;
    const std::size_t offset = std::min(job->offset, content.size());
    const std::size_t length = std::min(job->length, content.size() - offset);
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(content.data() + offset), length);
    std::string answer(text);
    g_free(text);
    job->reply({true, std::move(answer)});
  } catch (const std::exception& error) {
    job->reply({false, error.what()});
  }
}

}  // namespace

void reply_with_base64(std::shared_ptr<const std::string> content, std::size_t offset,
                       std::size_t length, call_reply reply) {
  auto job =
      std::make_unique<encoding>(encoding{std::move(content), offset, length, std::move(reply)});
  GTask* task = g_task_new(nullptr, nullptr, nullptr, nullptr);
  g_task_set_task_data(task, job.release(),
                       [](gpointer data) noexcept { delete static_cast<encoding*>(data); });
  g_task_run_in_thread(task, encode);
  g_object_unref(task);
}

}  // namespace velmora::shell::gtk
