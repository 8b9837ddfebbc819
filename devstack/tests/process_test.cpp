#include <gtest/gtest.h>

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

}  // namespace
}  // namespace velmora::devstack::testing
