#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

#include "lib/shared_library.hpp"

namespace velmora::network {

// Every libcurl function the commands call, with the name `curl_` + the listed one; curl's
// header gives the types and constants, the loaded library the code.
// clang-format off
#define VELMORA_CURL_FUNCTIONS(function) \
  function(version_info) \
  function(global_init) \
  function(global_cleanup) \
  function(easy_init) \
  function(easy_cleanup) \
  function(easy_setopt) \
  function(easy_strerror) \
  function(slist_append) \
  function(slist_free_all) \
  function(mime_init) \
  function(mime_free) \
  function(mime_addpart) \
  function(mime_name) \
  function(mime_data) \
  function(mime_filedata) \
  function(mime_filename) \
  function(mime_type) \
  function(multi_init) \
  function(multi_cleanup) \
  function(multi_add_handle) \
  function(multi_remove_handle) \
  function(multi_perform) \
  function(multi_poll) \
  function(multi_wakeup) \
  function(multi_info_read) \
  function(multi_strerror) \
  function(url) \
  function(url_cleanup) \
  function(url_set) \
  function(url_strerror)
// clang-format on

// curl_easy_setopt is variadic: called through its pointer exactly as through its name.
struct curl_functions {
#define VELMORA_CURL_POINTER(name) decltype(&curl_##name) name = nullptr;
  VELMORA_CURL_FUNCTIONS(VELMORA_CURL_POINTER)
#undef VELMORA_CURL_POINTER
};

// Frees one curl object through the loaded library's function for it (which returns `result`,
// ignored: nothing can be done about a failed release).
template <class object, class result = void>
struct curl_deleter {
  result (*release)(object*) = nullptr;
  void operator()(object* owned) const noexcept { release(owned); }
};

template <class object, class result = void>
using curl_owned = std::unique_ptr<object, curl_deleter<object, result>>;

// libcurl, loaded when the first command needs it rather than with the executable: with its
// TLS, SSH and LDAP libraries it holds megabytes that no other process on the desktop maps,
// and the login screen at rest sends nothing. Each object opens and initialises the library
// once (curl counts both) and cleans it up when destroyed, after everything made through it.
class curl_library {
 public:
  // The oldest libcurl that knows every option the transfers set (CURLOPT_QUICK_EXIT).
  static constexpr unsigned int oldest_version = 0x075700;
  static constexpr const char* oldest_version_text = "7.87.0";

  // The system's libcurl of the ABI curl's header describes.
  static std::string system_file();

  // Thread: any. Throws std::runtime_error saying why `file` is of no use: missing, too old,
  // lacking a function, or failing to initialise.
  explicit curl_library(const std::string& file);
  ~curl_library();
  curl_library(const curl_library&) = delete;
  curl_library& operator=(const curl_library&) = delete;

  const curl_functions& functions() const noexcept { return functions_; }

 private:
  shared_library library_;
  curl_functions functions_;
};

}  // namespace velmora::network
