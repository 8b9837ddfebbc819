#include "lib/app_context.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <limits>
#include <thread>

#include "lib/large_stack_thread.hpp"

namespace velmora {
namespace {

TEST(application_context, DescribesTheOneWindowFromTheEmbeddedData) {
  const auto context =
      make_application_context({assets::page_asset_table(), assets::shell_resource_table()});
  EXPECT_EQ(context.product_name, "velmora");
  EXPECT_EQ(context.version, "0.1.0");
  EXPECT_EQ(context.main_window.title, "velmora");
  EXPECT_EQ(context.main_window.width, 800);
  EXPECT_EQ(context.main_window.height, 600);
  EXPECT_TRUE(context.main_window.is_resizable);
  EXPECT_TRUE(context.main_window.is_decorated);
  EXPECT_EQ(context.main_window.icon_rgba.size(), 4096u);
  EXPECT_NE(context.bridge_script.find("@VELMORA_BRIDGE_TOKEN@"), std::string::npos);
}

TEST(application_context, WithoutEntryPageConstructionFails) {
  EXPECT_THROW(make_application_context({{}, assets::shell_resource_table()}), std::runtime_error);
}

// The running thread's own stack size, as the system reports it; 0 when it cannot.
std::size_t current_stack_bytes() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  std::size_t bytes = 0;
  pthread_attr_getstacksize(&attributes, &bytes);
  pthread_attr_destroy(&attributes);
  return bytes;
}

TEST(large_stack_thread, RunsTheWorkOnItsOwnThreadWithTheGivenStack) {
  // Larger than any default thread stack, so the size seen inside can only be the one asked for.
  constexpr std::size_t asked = 24 * 1024 * 1024;
  std::thread::id worker;
  std::size_t stack_bytes = 0;
  const auto ran = run_on_thread_with_stack(asked, "stack-test", [&] {
    worker = std::this_thread::get_id();
    stack_bytes = current_stack_bytes();
  });
  EXPECT_TRUE(ran.has_value());
  EXPECT_NE(worker, std::this_thread::get_id());
  EXPECT_GE(stack_bytes, asked);
  // The system may round up to whole pages, not more.
  EXPECT_LT(stack_bytes, asked + 64 * 1024);
}

TEST(large_stack_thread, ReportsTheSystemErrorWhenTheThreadCannotStart) {
  bool did_run = false;
  const auto ran = run_on_thread_with_stack(std::numeric_limits<std::size_t>::max() / 2, "huge",
                                            [&] { did_run = true; });
  ASSERT_FALSE(ran.has_value());
  EXPECT_FALSE(ran.error().empty());
  EXPECT_FALSE(did_run);
}

}  // namespace
}  // namespace velmora
