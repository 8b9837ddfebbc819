#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

#include "shell/pasted_image.hpp"

namespace velmora::shell {

// Which pasted images a page takes from the shell: only those addressed to this very page (a
// reloaded or replaced page has another id), each paste once and in the order the shell made
// them, none empty or over the paste limit. Thread: the page's.
class pasted_image_gate {
 public:
  explicit pasted_image_gate(std::uint64_t page_id) : page_id_(page_id) {}

  // Admits the paste (it cannot be admitted again) or says why not.
  std::expected<void, std::string> admit(std::uint64_t page_id, std::uint64_t paste_id,
                                         std::size_t size) {
    if (page_id != page_id_) return std::unexpected("the image was meant for another page");
    if (paste_id <= last_paste_id_) return std::unexpected("the paste was handed over already");
    if (size == 0) return std::unexpected("the image is empty");
    if (size > max_pasted_image_bytes) return std::unexpected("the image is too large to paste");
    last_paste_id_ = paste_id;
    return {};
  }

 private:
  std::uint64_t page_id_;
  std::uint64_t last_paste_id_ = 0;
};

}  // namespace velmora::shell
