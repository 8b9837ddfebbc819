#pragma once

#include <exception>
#include <type_traits>
#include <utility>

#include "net/beast.hpp"

namespace velmora::devstack {

// Runs `work` on `pool` and resumes the caller on its own executor as soon as `work` returns;
// an exception from `work` is thrown to the caller. (co_spawn onto the pool would queue the
// resumption behind every task already waiting there, so each answer would wait until all the
// work queued before it was done.) The result type must be default-constructible.
template <class Work>
asio::awaitable<std::invoke_result_t<Work&>> run_off_thread(asio::thread_pool& pool, Work work) {
  using value_type = std::invoke_result_t<Work&>;
  auto start = [&pool](auto handler, Work owned_work) {
    auto caller = asio::make_work_guard(asio::get_associated_executor(handler));
    asio::post(pool, [handler = std::move(handler), owned_work = std::move(owned_work),
                      caller = std::move(caller)]() mutable {
      value_type value{};
      std::exception_ptr error;
      try {
        value = owned_work();
      } catch (...) {
        error = std::current_exception();
      }
      asio::post(caller.get_executor(),
                 [handler = std::move(handler), error, value = std::move(value)]() mutable {
                   std::move(handler)(error, std::move(value));
                 });
    });
  };
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable),
                                          void(std::exception_ptr, value_type)>(
      std::move(start), asio::use_awaitable, std::move(work));
}

}  // namespace velmora::devstack
