#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace velmora {

// A shared library opened at run time, for code the executable should not map before it is
// needed. The system calls behind it live in one file per platform (lib/posix/).
//
// Closing the last handle leaves the code mapped: a library may keep threads of its own running
// past its last call (curl's resolver does, with quick exit), and they must not lose their code.
class shared_library {
 public:
  // The platform's file name for version `abi_version` of library `name`: "libcurl.so.4" for
  // ("curl", 4) on Linux.
  static std::string file_name(std::string_view name, int abi_version);

  // Thread: any. Opens `file` (a bare name is searched for the system's way), resolving every
  // symbol now; the error is the loader's text.
  static std::expected<shared_library, std::string> open(const std::string& file);

  // The address of the exported `name`, cast to `pointer` (a function pointer type), or nullptr
  // when the library exports no such name.
  template <class pointer>
  pointer find(const char* name) const noexcept {
    return reinterpret_cast<pointer>(address_of(name));
  }

 private:
  struct closer {
    void operator()(void* handle) const noexcept;
  };

  explicit shared_library(void* handle) noexcept : handle_(handle) {}
  void* address_of(const char* name) const noexcept;

  std::unique_ptr<void, closer> handle_;
};

}  // namespace velmora
