#pragma once

#include <expected>
#include <string>

namespace velmora::devstack {

// A refusal with the code the caller's protocol uses (business envelope or IM error code).
struct failure {
  int code = 0;
  std::string message;
};

template <class T>
using result = std::expected<T, failure>;

inline std::unexpected<failure> fail(int code, std::string message) {
  return std::unexpected(failure{code, std::move(message)});
}

}  // namespace velmora::devstack
