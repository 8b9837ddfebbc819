// Receives the pasted images the shell sends as sealed memory files and gives bridge.js each one
// in Uint8Arrays read from that memory: no base64, no JavaScript string, and one small message
// instead of megabytes through both main loops.
//
// Who may call what: the extension calls only the receiver that bridge.js registered, at
// document start, with the bridge token (which the shell passes to the extension too); the
// registration function is taken away by bridge.js at once and accepts one registration per
// document, so no later page script can receive, or make up, a paste.
#include "web_extension/paste_receiver.hpp"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "shell/linux/file_descriptor.hpp"
#include "shell/linux/pasted_image_message.hpp"
#include "shell/pasted_image_gate.hpp"
#include "shell/private_origin.hpp"

namespace velmora::web_extension {
namespace {

namespace message = shell::gtk::pasted_image_message;
using shell::gtk::file_descriptor;

// A reference to a JavaScript value, dropped with its holder.
struct js_value_unref {
  void operator()(JSCValue* value) const noexcept { g_object_unref(value); }
};
using js_value = std::unique_ptr<JSCValue, js_value_unref>;

struct page_state {
  explicit page_state(std::uint64_t page_id) : gate(page_id) {}
  shell::pasted_image_gate gate;
  // bridge.js's receiver in the current document, if it registered.
  js_value receiver;
};

constexpr const char* page_state_key = "velmora-paste-receiver";

std::shared_ptr<page_state>* page_state_of(WebKitWebPage* page) {
  return static_cast<std::shared_ptr<page_state>*>(
      g_object_get_data(G_OBJECT(page), page_state_key));
}

// What the registration function of one document knows: its page (which may go first) and the
// token that bridge.js must show.
struct registration {
  std::weak_ptr<page_state> page;
  std::string token;
};

gboolean on_register(const char* token, JSCValue* receiver, gpointer data) noexcept {
  const auto& held = *static_cast<registration*>(data);
  const auto page = held.page.lock();
  if (!page || page->receiver || token == nullptr || held.token != token ||
      !jsc_value_is_function(receiver)) {
    return FALSE;
  }
  page->receiver.reset(JSC_VALUE(g_object_ref(receiver)));
  return TRUE;
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer token) noexcept {
  if (!webkit_frame_is_main_frame(frame)) return;
  auto* held = page_state_of(page);
  if (held == nullptr) return;
  // A new document: the old one's receiver is gone with it.
  (*held)->receiver.reset();
  const char* uri = webkit_frame_get_uri(frame);
  if (uri == nullptr || !shell::is_private_url(uri)) return;

  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* global = jsc_context_get_global_object(context);
  JSCValue* function = jsc_value_new_function(
      context, message::registration_function, G_CALLBACK(on_register),
      new registration{*held, static_cast<const char*>(token)},
      [](gpointer data) noexcept { delete static_cast<registration*>(data); }, G_TYPE_BOOLEAN, 2,
      G_TYPE_STRING, JSC_TYPE_VALUE);
  // Not enumerable; configurable, so that bridge.js can delete it.
  jsc_value_object_define_property_data(global, message::registration_function,
                                        JSC_VALUE_PROPERTY_CONFIGURABLE, function);
  g_object_unref(function);
  g_object_unref(global);
  g_object_unref(context);
}

// The sealed memory's size, once it is sure that nobody can change it while the page reads it.
std::expected<std::size_t, std::string> sealed_size(const file_descriptor& memory) {
  constexpr int needed_seals = F_SEAL_WRITE | F_SEAL_SHRINK;
  const int seals = fcntl(memory.get(), F_GET_SEALS);
  if (seals < 0 || (seals & needed_seals) != needed_seals) {
    return std::unexpected("the image's memory is not sealed");
  }
  struct stat status {};
  if (fstat(memory.get(), &status) != 0) return std::unexpected("the image's memory is unreadable");
  return static_cast<std::size_t>(status.st_size);
}

// Reads the memory from `offset` into `target`; false when it holds less.
bool read_at(const file_descriptor& memory, std::size_t offset, std::span<std::byte> target) {
  std::size_t done = 0;
  while (done < target.size()) {
    const ssize_t read = pread(memory.get(), target.data() + done, target.size() - done,
                               static_cast<off_t>(offset + done));
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) return false;
    done += static_cast<std::size_t>(read);
  }
  return true;
}

void answer(WebKitUserMessage* sent, const std::expected<void, std::string>& outcome) {
  GVariant* reply =
      g_variant_new(message::reply, outcome.has_value(), outcome ? "" : outcome.error().c_str());
  webkit_user_message_send_reply(sent, webkit_user_message_new(message::name, reply));
}

// The image goes to bridge.js in parts, one per turn of the main loop, after whatever WebKit
// has to do (drawing frames among it): each part costs the web process a fresh buffer, a copy
// and a Blob, and a 5 MB image handed over in one turn stalled the window for over 100 ms.
constexpr std::size_t part_bytes = 512 * 1024;

// One image on its way to the page; answers the shell's message when it ends.
struct delivery {
  delivery(WebKitUserMessage* message, const std::shared_ptr<page_state>& to, int fd)
      : sent(WEBKIT_USER_MESSAGE(g_object_ref(message))),
        page(to),
        receiver(JSC_VALUE(g_object_ref(to->receiver.get()))),
        memory(fd) {}
  ~delivery() { g_object_unref(sent); }
  delivery(const delivery&) = delete;
  delivery& operator=(const delivery&) = delete;

  WebKitUserMessage* sent;
  std::weak_ptr<page_state> page;
  // The receiver it began with: a new document ends the delivery.
  js_value receiver;
  file_descriptor memory;
  std::size_t size = 0;
  std::size_t offset = 0;
  guint64 paste_id = 0;
  std::string name;
  std::string type;
};

// receiver(pasteId, part, name, type, isLast): part is a Uint8Array, or null when the paste
// failed and the parts so far are to be dropped.
std::expected<void, std::string> call_receiver(const delivery& job, JSCValue* part, bool is_last) {
  JSCContext* context = jsc_value_get_context(job.receiver.get());
  const js_value outcome(
      jsc_value_function_call(job.receiver.get(), G_TYPE_DOUBLE, static_cast<double>(job.paste_id),
                              JSC_TYPE_VALUE, part, G_TYPE_STRING, job.name.c_str(), G_TYPE_STRING,
                              job.type.c_str(), G_TYPE_BOOLEAN, is_last, G_TYPE_NONE));
  if (JSCException* exception = jsc_context_get_exception(context)) {
    std::string reason = jsc_exception_get_message(exception);
    jsc_context_clear_exception(context);
    return std::unexpected("the page's receiver failed: " + reason);
  }
  return {};
}

// Hands the next part over, read straight from the memory into a Uint8Array's own storage.
// (An ArrayBuffer over a mapping of the memory would spare that copy, but JavaScriptCore in
// the web process refuses buffers outside its own heap cage and aborts.) True once the last
// part is through.
std::expected<bool, std::string> hand_over_part(delivery& job) {
  const auto page = job.page.lock();
  if (!page || page->receiver.get() != job.receiver.get()) {
    return std::unexpected("the page was left during the paste");
  }
  const std::size_t length = std::min(part_bytes, job.size - job.offset);
  const js_value part(jsc_value_new_typed_array(jsc_value_get_context(job.receiver.get()),
                                                JSC_TYPED_ARRAY_UINT8, length));
  gsize stored = 0;
  auto* storage = static_cast<std::byte*>(jsc_value_typed_array_get_data(part.get(), &stored));
  if (storage == nullptr || stored != length ||
      !read_at(job.memory, job.offset, {storage, length})) {
    return std::unexpected("the image's memory cannot be read");
  }
  job.offset += length;
  const bool is_last = job.offset == job.size;
  if (auto called = call_receiver(job, part.get(), is_last); !called) {
    return std::unexpected(called.error());
  }
  return is_last;
}

gboolean on_part_due(gpointer data) noexcept {
  auto& job = *static_cast<delivery*>(data);
  std::expected<bool, std::string> handed = std::unexpected("the paste failed");
  try {
    handed = hand_over_part(job);
    if (handed && !*handed) return G_SOURCE_CONTINUE;
    if (!handed && job.offset > 0) {
      const js_value nothing(jsc_value_new_null(jsc_value_get_context(job.receiver.get())));
      (void)call_receiver(job, nothing.get(), true);
    }
  } catch (const std::exception& error) {
    handed = std::unexpected(error.what());
  }
  answer(job.sent,
         handed ? std::expected<void, std::string>() : std::unexpected(std::move(handed.error())));
  return G_SOURCE_REMOVE;
}

// Checks the message and its memory and starts handing the image over.
std::expected<std::unique_ptr<delivery>, std::string> receive(
    const std::shared_ptr<page_state>& page, WebKitUserMessage* sent) {
  GVariant* parameters = webkit_user_message_get_parameters(sent);
  GUnixFDList* descriptors = webkit_user_message_get_fd_list(sent);
  if (parameters == nullptr ||
      !g_variant_is_of_type(parameters, G_VARIANT_TYPE(message::parameters)) ||
      descriptors == nullptr || g_unix_fd_list_get_length(descriptors) != 1) {
    return std::unexpected("the message is malformed");
  }
  if (!page->receiver) return std::unexpected("the page has no paste receiver");
  auto job = std::make_unique<delivery>(sent, page, g_unix_fd_list_get(descriptors, 0, nullptr));
  if (job->memory.get() < 0) return std::unexpected("the image's memory did not arrive");
  guint64 page_id = 0;
  const char* name = nullptr;
  const char* type = nullptr;
  g_variant_get(parameters, "(tt&s&s)", &page_id, &job->paste_id, &name, &type);
  job->name = name;
  job->type = type;
  const auto size = sealed_size(job->memory);
  if (!size) return std::unexpected(size.error());
  job->size = *size;
  if (auto admitted = page->gate.admit(page_id, job->paste_id, job->size); !admitted) {
    return std::unexpected(admitted.error());
  }
  return job;
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* sent, gpointer) noexcept {
  if (std::string_view(webkit_user_message_get_name(sent)) != message::name) return FALSE;
  auto* held = page_state_of(page);
  if (held == nullptr) {
    answer(sent, std::unexpected("the page is not ready"));
    return TRUE;
  }
  std::expected<std::unique_ptr<delivery>, std::string> job = std::unexpected("the paste failed");
  try {
    job = receive(*held, sent);
  } catch (const std::exception& error) {
    job = std::unexpected(error.what());
  }
  if (!job) {
    answer(sent, std::unexpected(job.error()));
    return TRUE;
  }
  g_timeout_add_full(G_PRIORITY_DEFAULT_IDLE, 0, on_part_due, job->release(),
                     [](gpointer data) noexcept { delete static_cast<delivery*>(data); });
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) noexcept {
  g_object_set_data_full(
      G_OBJECT(page), page_state_key,
      new std::shared_ptr<page_state>(std::make_shared<page_state>(webkit_web_page_get_id(page))),
      [](gpointer data) noexcept { delete static_cast<std::shared_ptr<page_state>*>(data); });
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

}  // namespace

void install_paste_receiver(WebKitWebExtension* extension, const char* bridge_token) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), const_cast<char*>(bridge_token));
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}

}  // namespace velmora::web_extension
