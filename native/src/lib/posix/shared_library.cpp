// dlopen behind shared_library; another platform brings its own file in place of this one.
#include "lib/shared_library.hpp"

#include <dlfcn.h>

namespace velmora {

std::string shared_library::file_name(std::string_view name, int abi_version) {
  return "lib" + std::string(name) + ".so." + std::to_string(abi_version);
}

std::expected<shared_library, std::string> shared_library::open(const std::string& file) {
  // Local: its names never stand in for another library's. No delete: see the header.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    const char* reason = dlerror();
    return std::unexpected(reason != nullptr ? std::string(reason) : file + ": cannot be opened");
  }
  return shared_library(handle);
}

void shared_library::closer::operator()(void* handle) const noexcept { dlclose(handle); }

void* shared_library::address_of(const char* name) const noexcept {
  return dlsym(handle_.get(), name);
}

}  // namespace velmora
