#pragma once

#include <string>
#include <utility>
#include <variant>

namespace velmora {

// The error side of a `result`: a text meant for a log line or a reply.
struct failure {
  std::string message;
};

// An expected-style result for the command code. std::expected would do, but the fuzz
// build uses clang 14, whose concepts level keeps libstdc++'s <expected> switched off.
template <class T>
class result {
 public:
  result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  result(failure error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool has_value() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return has_value(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const std::string& error() const { return std::get<1>(state_).message; }

 private:
  std::variant<T, failure> state_;
};

}  // namespace velmora
