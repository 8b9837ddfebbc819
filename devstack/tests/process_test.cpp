#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "child_devstack.hpp"
#include "common/random.hpp"
#include "test_support.hpp"

namespace velmora::devstack::testing {
namespace {

using enum conversation_type;

class process_test : public ::testing::Test {
 protected:
  ~process_test() override {
    std::error_code ignored;
    std::filesystem::remove_all(data_dir_, ignored);
  }
  std::filesystem::path data_dir_ =
      std::filesystem::temp_directory_path() / ("velmora-devstack-child-" + random_hex(8));
};

TEST_F(process_test, a_kill_9_loses_no_acknowledged_message) {
  std::string alice_token;
  std::int64_t start_seq = 0;
  std::vector<std::string> acknowledged;
  {
    child_devstack child(data_dir_);
    ASSERT_TRUE(child.is_ready());
    alice_token = im_token_for(child.business_port(), "13800138001");
    im_client alice(child.im_port());
    start_seq = alice.connect(alice_token)["result"]["seq"].get<std::int64_t>();
    im_client bob(child.im_port());
    bob.connect(im_token_for(child.business_port(), "zihang@velmora.example"));
    for (int i = 0; i < 20; ++i) {
      auto sent = i % 2 ? bob.send_text(group, "g2001", "group " + std::to_string(i))
                        : bob.send_text(private_chat, "u1001", "private " + std::to_string(i));
      ASSERT_EQ(sent["ok"], true) << sent.dump();
      acknowledged.push_back(sent["result"]["message"]["messageUId"]);
    }
    child.kill_hard();
  }
  child_devstack child(data_dir_);
  ASSERT_TRUE(child.is_ready());
  im_client alice(child.im_port());
  ASSERT_EQ(alice.connect(alice_token)["result"]["seq"], start_seq + 20);
  std::vector<std::string> synced;
  auto page = alice.call("sync", {{"since", start_seq}})["result"];
  for (const auto& event : page["events"]) synced.push_back(event["message"]["messageUId"]);
  EXPECT_EQ(synced, acknowledged);
}

TEST_F(process_test, out_of_descriptors_the_ports_pause_and_open_sessions_stay_served) {
  constexpr unsigned limit = 64;
  child_devstack child(data_dir_, limit);
  ASSERT_TRUE(child.is_ready());
  auto token = im_token_for(child.business_port(), "13800138001");
  im_client served(child.im_port());
  ASSERT_EQ(served.connect(token)["ok"], true);

  // Connections the service accepts and keeps until its descriptors run out.
  asio::io_context io;
  std::vector<tcp::socket> flood;
  const auto flood_start = std::chrono::steady_clock::now();
  auto exhausted = flood_start + std::chrono::seconds(10);
  while (child.open_descriptors() < limit && std::chrono::steady_clock::now() < exhausted) {
    if (flood.size() < 2 * limit) {
      flood.emplace_back(io);
      flood.back().connect(
          tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), child.business_port()));
    }
  }
  ASSERT_GE(child.open_descriptors(), limit);
  // A few more that the business port cannot take now (a descriptor the service held for a
  // moment may come free): they wait for their turn.
  for (unsigned i = 0; i < limit / 8; ++i) {
    flood.emplace_back(io);
    flood.back().connect(
        tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), child.business_port()));
  }

  // The open session is served meanwhile (and by then the service has tried to take the ones
  // waiting: it saw them in the same turn of its loop, or before).
  EXPECT_EQ(served.call("ping")["ok"], true);

  // Once descriptors are free again, new connections are accepted.
  flood.clear();
  im_client later(child.im_port());
  EXPECT_EQ(later.connect(token)["ok"], true);

  // Meanwhile the accept loop paused between its retries, with pauses from 10 ms up, instead of
  // retrying at once: a busy loop would have made thousands of retries in that time.
  const std::string resumed = "[business] accepting again after ";
  std::string log;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((log = child.log_text()).find(resumed) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto at = log.find(resumed);
  ASSERT_NE(at, std::string::npos) << log;
  const int retries = std::stoi(log.substr(at + resumed.size()));
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - flood_start);
  EXPECT_LE(retries, 2 + elapsed.count() / 10) << "in " << elapsed.count() << " ms";
}

}  // namespace
}  // namespace velmora::devstack::testing
