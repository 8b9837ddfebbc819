#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/streamed_content.hpp"

namespace velmora::shell {

// A file that the system handed to the window (a drop or a pasted image), before the page
// turns it into a File object.
struct transfer_file {
  std::string name;
  std::string media_type;
  // For a file still arriving, the size its sender announced, which it need not keep to.
  std::uint64_t size = 0;
  // On disk (dropped files, read when the page fetches them) or in memory (pasted images,
  // shared with the responses that serve them rather than copied, and handed on while they
  // still arrive).
  std::variant<std::filesystem::path, std::shared_ptr<const streamed_content>> content;
};

// What the page needs to build the File object: where to fetch it and its attributes.
struct transfer_link {
  std::string url_path;
  const transfer_file* file;
};

// Keeps the files of the latest transfers under unguessable paths of the private origin.
// Thread: main only.
class transfer_store {
 public:
  static constexpr std::size_t kept_transfers = 8;

  // Adds one transfer (all files of one drop or paste) and returns a link per file. The oldest
  // transfer is forgotten once more than `kept_transfers` are held.
  std::vector<transfer_link> add(std::vector<transfer_file> files);

  // The file served at `url_path`, or nullptr.
  const transfer_file* find(std::string_view url_path) const;

 private:
  struct transfer {
    std::string token;
    std::vector<transfer_file> files;
  };
  std::deque<transfer> transfers_;
};

// What the page needs to fetch each linked file and rebuild it as a File: a JSON array of
// {url, name, type, size, inline, sliceSize}; the content of an inline file (held in memory,
// perhaps still arriving) is asked of the shell in slices of sliceSize bytes rather than
// fetched, until a slice shorter than that ends it. ASCII only (bad UTF-8 in a name is
// replaced), so the text is also a valid JavaScript literal.
std::string describe_links(const std::vector<transfer_link>& links);

}  // namespace velmora::shell
