#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "lib/assets.hpp"
#include "lib/call_control.hpp"
#include "lib/upload_staging.hpp"

namespace velmora::shell {

// The one window the shell opens.
struct window_options {
  std::string title;
  int width = 0;
  int height = 0;
  bool is_resizable = true;
  bool is_decorated = true;
  // Square RGBA pixels, row by row, no padding.
  std::string icon_rgba;
  int icon_size = 0;
};

// How a page call ends: JSON text of the reply when resolved, the error text when rejected.
struct call_outcome {
  bool is_resolved = false;
  std::string payload;
};

// Settles one page call. Thread: any, exactly once; the shell carries it to the main thread.
using call_reply = std::function<void(call_outcome)>;

// One call that the page makes through the bridge: the command's name and arguments, where its
// one answer goes, where progress of its request body goes (the shell carries each report to
// the page's onProgress), and the flag the shell raises when the page aborts it.
struct page_call {
  std::string_view name;
  std::string_view args_json;
  call_reply reply;
  progress_sink progress;
  cancel_flag cancelled;
};

// Receives every call that the page makes through the bridge. Thread: main; must return at
// once and answer through `call.reply`, later or right away.
using call_handler = std::function<void(page_call call)>;

struct shell_options {
  window_options window;
  // Served under the private origin with the path rules of assets::resolve_request_path.
  assets::asset_table page_assets;
  // Injected into every page of the private origin at document start.
  std::string bridge_script;
  call_handler on_call;
  // Where the page's files for uploads are written; must outlive the shell.
  upload_staging* staging = nullptr;
};

// The window shell: one window with a webview showing the page from a private origin, and the
// command channel between page and host. One backend per platform implements the *_impl hooks.
class shell {
 public:
  // Thread: main. Builds the platform's shell; nothing is shown before run().
  static std::unique_ptr<shell> create(shell_options options);

  virtual ~shell() = default;
  shell(const shell&) = delete;
  shell& operator=(const shell&) = delete;

  // Thread: main. Opens the window and runs the UI loop until the window closes.
  // An error describes what kept the shell from starting or running.
  std::expected<void, std::string> run() { return run_impl(); }

 protected:
  shell() = default;
  virtual std::expected<void, std::string> run_impl() = 0;
};

}  // namespace velmora::shell
