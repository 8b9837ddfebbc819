#pragma once

#include <string>

#include "lib/assets.hpp"
#include "lib/upload_staging.hpp"
#include "shell/linux/gtk_types.hpp"
#include "shell/transfer_store.hpp"

namespace velmora::shell::gtk {

// What the private origin serves; must outlive the web context.
struct asset_scheme_source {
  assets::asset_table page_assets;
  const transfer_store* transfers;
  // Where the page stages files for uploads, and the token it must show to do so.
  upload_staging* staging;
  const std::string* bridge_token;
};

// Thread: main. Registers the private scheme on `context` (secure, CORS-enabled) and answers
// it from the page assets, the transfer store and the upload staging. No content-security policy is
// added.
void register_asset_scheme(WebKitWebContext* context, const asset_scheme_source& source);

}  // namespace velmora::shell::gtk
