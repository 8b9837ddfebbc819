#pragma once

#include <string>

#include "lib/assets.hpp"
#include "shell/shell.hpp"

namespace velmora {

// Everything compiled in that the shell needs to open the window and serve the page.
struct application_context {
  std::string product_name;
  std::string version;
  std::string identifier;
  shell::window_options main_window;
  assets::asset_table page_assets;
  std::string bridge_script;
};

// What make_application_context reads; the embedded tables in the product.
struct context_sources {
  assets::asset_table page_assets;
  assets::asset_table shell_resources;
};

// Thread: any. Assembles and checks the context (identifier, version, icon, entry page,
// bridge script). Throws std::runtime_error when the compiled-in data is unusable.
application_context make_application_context(const context_sources& sources);

}  // namespace velmora
