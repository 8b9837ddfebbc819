#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::shell {

// A file on disk that the system handed to the window (a drop or a screenshot), before the page
// fetches it and turns it into a File object.
struct transfer_file {
  std::string name;
  std::string media_type;
  std::uint64_t size = 0;
  std::filesystem::path path;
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
// {url, name, type, size}. ASCII only (bad UTF-8 in a name is replaced), so the text is also a
// valid JavaScript literal.
std::string describe_links(const std::vector<transfer_link>& links);

}  // namespace velmora::shell
