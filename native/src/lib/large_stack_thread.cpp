/*
 * Runs a callable on a pthread with a stack size chosen by the caller, and blocks until it has
 * finished.
 */
#include "lib/large_stack_thread.hpp"

#include <pthread.h>

#include <cstring>

namespace velmora {
namespace {

struct thread_start {
  std::string name;
  std::function<void()> work;
};

extern "C" void* run_thread_start(void* data) {
  auto* start = static_cast<thread_start*>(data);
  // Linux keeps thread names to 15 characters.
  pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
  start->work();
  return nullptr;
}

}  // namespace

std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_bytes,
                                                          const std::string& name,
                                                          std::function<void()> work) {
  // Handed to the new thread by address, so it must outlive that thread; the join below keeps this
  // frame alive until then.
  thread_start start{name, std::move(work)};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int status = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread{};
  if (status == 0) status = pthread_create(&thread, &attributes, run_thread_start, &start);
  pthread_attr_destroy(&attributes);
  // The pthread calls return their error number instead of setting errno. Returning here also
  // keeps the join away from a thread that never started.
  if (status != 0) return std::unexpected(std::strerror(status));
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace velmora
