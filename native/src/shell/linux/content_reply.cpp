#include "shell/linux/content_reply.hpp"

#include <gio/gio.h>

#include <exception>

namespace velmora::shell::gtk {
namespace {

struct encoding {
  std::shared_ptr<const std::string> content;
  call_reply reply;
};

void encode(GTask*, gpointer, gpointer data, GCancellable*) noexcept {
  auto* job = static_cast<encoding*>(data);
  try {
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(job->content->data()),
                                  job->content->size());
    std::string answer(text);
    g_free(text);
    job->reply({true, std::move(answer)});
  } catch (const std::exception& error) {
    job->reply({false, error.what()});
  }
}

}  // namespace

void reply_with_base64(std::shared_ptr<const std::string> content, call_reply reply) {
  auto job = std::make_unique<encoding>(encoding{std::move(content), std::move(reply)});
  GTask* task = g_task_new(nullptr, nullptr, nullptr, nullptr);
  g_task_set_task_data(task, job.release(),
                       [](gpointer data) noexcept { delete static_cast<encoding*>(data); });
  g_task_run_in_thread(task, encode);
  g_object_unref(task);
}

}  // namespace velmora::shell::gtk
