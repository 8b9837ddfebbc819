#pragma once

#include <memory>
#include <string>

#include "shell/shell.hpp"

namespace velmora::shell::gtk {

// Thread: main. Answers `reply` with `content` as base64 text, encoded on a worker thread.
// bridge.js decodes it natively in one step: for a large file held in memory this is far
// quicker than a fetch from the private origin, which WebKit streams in 8 KiB pieces across
// both main loops.
void reply_with_base64(std::shared_ptr<const std::string> content, call_reply reply);

}  // namespace velmora::shell::gtk
