#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "shell/linux/gtk_types.hpp"
#include "shell/linux/sealed_memory.hpp"

namespace velmora::shell::gtk {

// A pasted image ready for the page: the File's name and media type, and its bytes.
struct pasted_image {
  std::string file_name;
  std::string media_type;
  std::shared_ptr<const sealed_memory> memory;
};

// Thread: main. Sends `image` to the web process of `view`, where the velmora web extension
// gives it to bridge.js, which dispatches one paste event carrying it. `paste_id` counts up
// from 1 in each run: the page takes each paste once. A paste the page cannot take (no
// extension in the web process, or the page refused it) is logged, and no paste event comes.
void hand_over_pasted_image(WebKitWebView* view, std::uint64_t paste_id, const pasted_image& image);

}  // namespace velmora::shell::gtk
