// Start-up leaves the C heap of the web process holed: memory freed while the page loaded sits
// between blocks still in use, where the allocator keeps it. Handing those pages back once,
// when the start is over, saves about 3 MB of private memory for as long as the window is open.
#include "web_extension/start_up_heap.hpp"

#include <malloc.h>

namespace velmora::web_extension {
namespace {

// Long enough for the page's boot after its first paint; the source's low priority then waits
// for a moment when the main loop has nothing else to do.
constexpr guint settle_seconds = 2;

gboolean on_settled(gpointer) noexcept {
  malloc_trim(0);
  return G_SOURCE_REMOVE;
}

// Every document is a new start: the page reloads itself when a session has expired.
void on_document_loaded(WebKitWebPage*, gpointer) noexcept {
  g_timeout_add_seconds_full(G_PRIORITY_LOW, settle_seconds, on_settled, nullptr, nullptr);
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) noexcept {
  g_signal_connect(page, "document-loaded", G_CALLBACK(on_document_loaded), nullptr);
}

}  // namespace

void release_start_up_heap(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}

}  // namespace velmora::web_extension
