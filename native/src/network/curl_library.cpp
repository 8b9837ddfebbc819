/*
 * Loads libcurl at run time and fills a table of its functions. The constructor opens the library,
 * checks its version, looks up each listed function and initialises curl, in that order, and
 * throws at the first step that fails. The pointers are good only while the object lives.
 */
#include "network/curl_library.hpp"

#include <stdexcept>
#include <utility>

namespace velmora::network {
namespace {

shared_library open_library(const std::string& file) {
  std::expected<shared_library, std::string> opened = shared_library::open(file);
  if (!opened) throw std::runtime_error("libcurl could not be loaded: " + opened.error());
  return std::move(*opened);
}

template <class pointer>
void resolve(const shared_library& library, const char* name, pointer& slot) {
  slot = library.find<pointer>(name);
  if (slot == nullptr) throw std::runtime_error(std::string("the loaded libcurl has no ") + name);
}

// Asked first: an older library lacks functions or options, and its version says so plainly.
void check_version(const shared_library& library) {
  decltype(&curl_version_info) version_info = nullptr;
  resolve(library, "curl_version_info", version_info);
  const curl_version_info_data* version = version_info(CURLVERSION_NOW);
  // version_num holds one byte each for major, minor and patch: 7.87.0 is 0x075700 (0x57 is 87),
  // so 7.86.0, 0x075600, is refused.
  if (version == nullptr || version->version_num < curl_library::oldest_version) {
    const std::string found = version != nullptr && version->version != nullptr
                                  ? std::string(version->version)
                                  : std::string("of an unknown version");
    throw std::runtime_error("libcurl " + found + " is too old: " +
                             curl_library::oldest_version_text + " or newer is needed");
  }
}

}  // namespace

std::string curl_library::system_file() {
  // libcurl's ABI has been 4 since 7.16; the header in use is of that ABI.
  return shared_library::file_name("curl", 4);
}

curl_library::curl_library(const std::string& file) : library_(open_library(file)) {
  check_version(library_);
#define VELMORA_CURL_RESOLVE(name) resolve(library_, "curl_" #name, functions_.name);
  VELMORA_CURL_FUNCTIONS(VELMORA_CURL_RESOLVE)
#undef VELMORA_CURL_RESOLVE
  if (functions_.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    // A constructor that throws runs no destructor, so a failed global_init gets no
    // global_cleanup; library_ is still destroyed.
    throw std::runtime_error("libcurl could not be initialised");
  }
}

// Runs before library_ is destroyed, while the function's code is still loaded.
curl_library::~curl_library() { functions_.global_cleanup(); }

}  // namespace velmora::network
