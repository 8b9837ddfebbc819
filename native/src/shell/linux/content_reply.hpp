#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "shell/shell.hpp"
#include "shell/streamed_content.hpp"

namespace velmora::shell::gtk {

// Thread: main. Answers `reply` with the bytes of `content` from `offset` (at most `length`,
// fewer at its end) as base64 text, encoded on a worker thread, which waits there for bytes
// still arriving. bridge.js decodes each slice natively: for a large file held in memory this
// is far quicker than a fetch from the private origin, which WebKit streams in 8 KiB pieces
// across both main loops, and bounded slices keep each step on the main threads short.
void reply_with_base64(std::shared_ptr<const streamed_content> content, std::size_t offset,
                       std::size_t length, call_reply reply);

}  // namespace velmora::shell::gtk
