/*
 * Keeps the current paste route in step with the clipboard. Construction and each owner change ask
 * a numbered question: through GTK's target request, or on X through a worker thread. Both ways
 * end in settle on the main thread, which drops outdated answers and tells the listener only when
 * the route differs. Questions hold the shared state weakly, so an answer that arrives after the
 * offer is gone does nothing.
 */
#include "shell/linux/clipboard_offer.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "shell/linux/clipboard_targets.hpp"
#include "shell/linux/x11_clipboard.hpp"

namespace velmora::shell::gtk {

struct clipboard_offer_state {
  clipboard_offer::change_listener on_change;
  paste_route route = paste_route::webkit;
  // Owner changes can follow each other faster than the owners answer; only the latest
  // question's answer counts.
  unsigned latest_question = 0;
};

namespace {

// One request for the clipboard's formats, owned by whichever callback or task is pending.
struct question {
  std::weak_ptr<clipboard_offer_state> asker;
  unsigned number;
  // X only: asked on a worker thread, answered there.
  std::string display_name;
  // Written by the worker and read on the main thread after the task ends; stays empty when the
  // read failed.
  std::optional<paste_route> answer;
};

GtkClipboard* clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

// Thread: main.
void settle(const question& asked, paste_route route) {
  const auto held = asked.asker.lock();
  // If question 1 is answered after question 2 was asked, `latest_question` is 2 and the late
  // answer is dropped.
  if (!held || held->latest_question != asked.number || held->route == route) return;
  // Stored before the listener runs, so a call to route() from inside it already gives the new
  // value.
  held->route = route;
  held->on_change(route);
}

void on_targets(GtkClipboard*, GdkAtom* atoms, gint count, gpointer data) noexcept {
  // Takes back the question that ask released to GTK, so it is freed on every way out.
  const std::unique_ptr<question> asked(static_cast<question*>(data));
  try {
    const auto offered = target_names(atoms, count);
    settle(*asked, choose_paste_route(offered));
  } catch (const std::exception& error) {
    g_warning("reading the clipboard formats failed: %s", error.what());
  }
}

// On X each question has a connection of its own on a worker thread: GTK asks one question at
// a time, so an owner that stopped answering would hold back the answer about the next one.
void ask_on_worker(GTask*, gpointer, gpointer data, GCancellable*) noexcept {
  auto* asked = static_cast<question*>(data);
  try {
    const auto route = x11_clipboard_paste_route(asked->display_name);
    if (route) {
      asked->answer = *route;
    } else {
      g_debug("reading the clipboard formats failed: %s", route.error().c_str());
    }
  } catch (const std::exception& error) {
    g_warning("reading the clipboard formats failed: %s", error.what());
  }
}

void on_worker_answer(GObject*, GAsyncResult* result, gpointer) noexcept {
  const auto* asked = static_cast<question*>(g_task_get_task_data(G_TASK(result)));
  try {
    // Without an answer the previous route stays in force.
    if (asked->answer) settle(*asked, *asked->answer);
  } catch (const std::exception& error) {
    g_warning("following the clipboard failed: %s", error.what());
  }
}

void ask(const std::shared_ptr<clipboard_offer_state>& asker) {
  auto asked = std::make_unique<question>(question{asker, ++asker->latest_question, {}, {}});
  GdkDisplay* display = gdk_display_get_default();
  if (!GDK_IS_X11_DISPLAY(display)) {
    gtk_clipboard_request_targets(clipboard(), on_targets, asked.release());
    return;
  }
  // Copied on the main thread, so the worker needs no GDK call to learn which display to connect
  // to.
  asked->display_name = gdk_display_get_name(display);
  GTask* task = g_task_new(nullptr, nullptr, on_worker_answer, nullptr);
  g_task_set_task_data(task, asked.release(),
                       [](gpointer data) noexcept { delete static_cast<question*>(data); });
  g_task_run_in_thread(task, ask_on_worker);
  // The running task keeps its own reference, and with it the question, until on_worker_answer has
  // returned.
  g_object_unref(task);
}

void on_owner_change(GtkClipboard*, GdkEvent*, gpointer data) noexcept {
  try {
    ask(*static_cast<std::shared_ptr<clipboard_offer_state>*>(data));
  } catch (const std::exception& error) {
    g_warning("following the clipboard failed: %s", error.what());
  }
}

}  // namespace

clipboard_offer::clipboard_offer(change_listener on_change)
    : state_(std::make_shared<clipboard_offer_state>(
          clipboard_offer_state{std::move(on_change), paste_route::webkit, 0})) {
  // The handler receives the address of `state_`, so this object must stay where it is; the
  // deleted copy operations and the disconnect in the destructor keep that pointer valid.
  owner_change_handler_ =
      g_signal_connect(clipboard(), "owner-change", G_CALLBACK(on_owner_change), &state_);
  // The route starts as WebKit's, so a first answer of WebKit's does not call the listener.
  ask(state_);
}

clipboard_offer::~clipboard_offer() {
  g_signal_handler_disconnect(clipboard(), owner_change_handler_);
}

paste_route clipboard_offer::route() const { return state_->route; }

}  // namespace velmora::shell::gtk
