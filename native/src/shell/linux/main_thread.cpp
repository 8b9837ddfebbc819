/*
 * Moves each closure to the heap and has a one-shot source on the default main context run it; the
 * source's destroy notify then frees it, so whatever the closure captured is released after the
 * run.
 */
#include "shell/linux/main_thread.hpp"

#include <glib.h>

#include <exception>
#include <memory>

namespace velmora::shell::gtk {
namespace {

using queued_work = std::function<void()>;

gboolean run_queued(gpointer data) noexcept {
  try {
    (*static_cast<queued_work*>(data))();
  } catch (const std::exception& error) {
    g_warning("main-thread task failed: %s", error.what());
  } catch (...) {
    g_warning("main-thread task failed");
  }
  return G_SOURCE_REMOVE;
}

void delete_queued(gpointer data) noexcept { delete static_cast<queued_work*>(data); }

}  // namespace

void post_to_main(std::function<void()> work) {
  // GLib owns the closure from here on and frees it through delete_queued.
  auto owned = std::make_unique<queued_work>(std::move(work));
  // Runs at default priority, not idle priority, so redraws cannot hold it back.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_queued, owned.release(), delete_queued);
}

}  // namespace velmora::shell::gtk
