#pragma once

#include <string>
#include <utility>
#include <variant>

namespace velmora {

// The error side of a `result`, as std::unexpected is for std::expected.
template <class E>
struct failure_of {
  E error;
};

// The common error: a text meant for a log line or a reply.
using failure = failure_of<std::string>;

// The project's expected-style result, one type for all of native/. std::expected would do,
// but the project builds as C++20, and the fuzz build's clang 14 cannot use libstdc++'s
// <expected> at any level.
template <class T, class E = std::string>
class result {
 public:
  result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  result(failure_of<E> error) : state_(std::in_place_index<1>, std::move(error.error)) {}

  bool has_value() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return has_value(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

// For work that yields nothing but may fail: `return {};` is success.
template <class E>
class result<void, E> {
 public:
  result() = default;
  result(failure_of<E> error) : error_(std::move(error.error)), is_failed_(true) {}

  bool has_value() const noexcept { return !is_failed_; }
  explicit operator bool() const noexcept { return has_value(); }

  const E& error() const { return error_; }

 private:
  E error_{};
  bool is_failed_ = false;
};

}  // namespace velmora
