#pragma once

#include "lib/assets.hpp"
#include "shell/linux/gtk_types.hpp"
#include "shell/transfer_store.hpp"

namespace velmora::shell::gtk {

// What the private origin serves; must outlive the web context.
struct asset_scheme_source {
  assets::asset_table page_assets;
  const transfer_store* transfers;
};

// Thread: main. Registers the private scheme on `context` (secure, CORS-enabled) and answers
// it from the page assets and the transfer store. No content-security policy is added.
void register_asset_scheme(WebKitWebContext* context, const asset_scheme_source& source);

}  // namespace velmora::shell::gtk
